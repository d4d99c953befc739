#include "res/AboutDialog.h"

#include "res/Resource.h"

namespace resources {

namespace {

// The box is laid out in dialog units of an 8-point dialog font, whose average
// character is 6 x 13 pixels at 96 dpi: a unit is a quarter of its width and an
// eighth of its height.
QRect DialogUnitsToPixels(int x, int y, int width, int height)
{
    const auto toX = [](int units) { return units * 6 / 4; };
    const auto toY = [](int units) { return units * 13 / 8; };
    return QRect(toX(x), toY(y), toX(width), toY(height));
}

} // namespace

fw::DialogDescription AboutDialog()
{
    using Kind = fw::DialogItem::Kind;
    const QRect client = DialogUnitsToPixels(0, 0, 170, 62);
    fw::DialogDescription dialog;
    dialog.caption = "About Fotoweld";
    dialog.width = client.width();
    dialog.height = client.height();
    dialog.items = {
        {Kind::Icon, 0, {}, IDR_MAINFRAME, DialogUnitsToPixels(14, 14, 20, 20)},
        {Kind::Text, 0, "Fotoweld, Version " FOTOWELD_VERSION, 0, DialogUnitsToPixels(42, 14, 114, 8)},
        {Kind::DefaultButton, IDOK, "OK", 0, DialogUnitsToPixels(113, 41, 50, 14)},
    };
    return dialog;
}

} // namespace resources
