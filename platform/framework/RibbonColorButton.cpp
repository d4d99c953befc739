/*
 * Keeps one colour with the picture showing it, and turns a pick in the drop-down into a new
 * colour followed by a call to the handler. The setters store plain values; those that change the
 * icon redraw it at once, while the palette's entries are rebuilt from the stored values whenever
 * the menu is about to open. Palette entries, the automatic entry and the colour dialog meet in
 * ChooseColor, so the colour and icon are already up to date when the handler runs.
 */
#include "platform/framework/RibbonColorButton.h"

#include "platform/framework/DialogProvider.h"
#include "platform/framework/PointerHover.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace fw {

namespace {

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF ToColorRef(const QColor& colour)
{
    return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}

// The outline's far edge is side - 1 because a one pixel pen draws on the rectangle's right and
// bottom coordinates: for side 16 it covers pixels 0 to 15.
QIcon Swatch(COLORREF colour, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(ToQColor(colour));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, side - 1, side - 1);
    return QIcon(pixmap);
}

// Forty colours at eight to a row give five rows; another column count would regroup the shades
// without changing the order of the list.
constexpr int PaletteColumns = 8;

} // namespace

RibbonColorButton::RibbonColorButton(UINT id, QWidget* parent)
    : QToolButton(parent)
    , id(id)
    , palette(new QMenu(this))
{
    setPopupMode(QToolButton::MenuButtonPopup);
    setMenu(palette);
    // Filling at this moment lets entries enabled after construction appear without a separate
    // refresh.
    QObject::connect(palette, &QMenu::aboutToShow, this, [this] { FillPalette(); });
    QObject::connect(palette, &QMenu::aboutToHide, this, [this] { RefreshUnderMouse(*this); });
    UpdateIcon();
}

const std::vector<COLORREF>& RibbonColorButton::PaletteColours()
{
    static const std::vector<COLORREF> colours = {
        RGB(0, 0, 0), RGB(153, 51, 0), RGB(51, 51, 0), RGB(0, 51, 0), RGB(0, 51, 102), RGB(0, 0, 128), RGB(51, 51, 153), RGB(51, 51, 51),
        RGB(128, 0, 0), RGB(255, 102, 0), RGB(128, 128, 0), RGB(0, 128, 0), RGB(0, 128, 128), RGB(0, 0, 255), RGB(102, 102, 153), RGB(128, 128, 128),
        RGB(255, 0, 0), RGB(255, 153, 0), RGB(153, 204, 0), RGB(51, 153, 102), RGB(51, 204, 204), RGB(51, 102, 255), RGB(128, 0, 128), RGB(153, 153, 153),
        RGB(255, 0, 255), RGB(255, 204, 0), RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 255, 255), RGB(0, 204, 255), RGB(153, 51, 102), RGB(192, 192, 192),
        RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153), RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255),
    };
    return colours;
}

// Does not call the handler, so program code can show a colour without sending the command;
// ChooseColor is the path that does both.
void RibbonColorButton::SetColor(COLORREF newColour)
{
    colour = newColour;
    UpdateIcon();
}

void RibbonColorButton::SetImage(const QImage& smallImage)
{
    image = smallImage;
    UpdateIcon();
}

void RibbonColorButton::EnableAutomaticButton(const QString& text, COLORREF automaticColour, bool enable)
{
    automaticText = text;
    // The optional alone decides whether the entry appears. Disabling drops the colour but keeps
    // the text.
    automatic = enable ? std::optional<COLORREF>(automaticColour) : std::nullopt;
}

void RibbonColorButton::ChooseColor(COLORREF chosen)
{
    palette->close();
    SetColor(chosen);
    if (onColorChosen)
        onColorChosen();
}

void RibbonColorButton::ChooseOtherColor()
{
    // The menu goes before the dialog opens. A cancelled dialog leaves colour and icon as they
    // were and the handler uncalled.
    palette->close();
    if (const auto chosen = DialogProvider::Current().GetColor(ToQColor(colour), window()))
        ChooseColor(ToColorRef(*chosen));
}

// The button's icon: its image with the current colour as a bar along the bottom.
void RibbonColorButton::UpdateIcon()
{
    constexpr int side = 16;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The source loses its last four rows, so a 16 by 16 image lands in 16 by 12 pixels unscaled,
    // with the colour bar below it. Without an image the colour fills the whole icon.
    if (!image.isNull())
        painter.drawImage(QRect(0, 0, side, side - 4), image, QRect(0, 0, image.width(), image.height() - 4));
    painter.fillRect(QRect(0, image.isNull() ? 0 : side - 4, side, image.isNull() ? side : 4), ToQColor(colour));
    setIcon(QIcon(pixmap));
}

void RibbonColorButton::FillPalette()
{
    // Deletes the action of the previous opening, and with it the widget it holds; otherwise the
    // menu would gain another palette at each opening.
    palette->clear();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    if (automatic) {
        auto* button = new QPushButton(Swatch(*automatic, boxSize - 6), automaticText.isEmpty() ? QStringLiteral("Automatic") : automaticText);
        button->setFlat(true);
        QObject::connect(button, &QPushButton::clicked, this, [this] { ChooseColor(*automatic); });
        layout->addWidget(button);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const auto& colours = PaletteColours();
    for (size_t i = 0; i < colours.size(); ++i) {
        auto* swatch = new QToolButton;
        swatch->setAutoRaise(true);
        swatch->setIcon(Swatch(colours[i], boxSize - 6));
        swatch->setIconSize(QSize(boxSize - 6, boxSize - 6));
        swatch->setFixedSize(boxSize, boxSize);
        const COLORREF entry = colours[i];
        QObject::connect(swatch, &QToolButton::clicked, this, [this, entry] { ChooseColor(entry); });
        // Index 10 goes to row 1, column 2, which is RGB(128, 128, 0).
        grid->addWidget(swatch, int(i) / PaletteColumns, int(i) % PaletteColumns);
    }
    layout->addLayout(grid);
    if (!otherText.isEmpty()) {
        auto* other = new QPushButton(otherText);
        other->setFlat(true);
        QObject::connect(other, &QPushButton::clicked, this, [this] { ChooseOtherColor(); });
        layout->addWidget(other);
    }
    auto* action = new QWidgetAction(palette);
    // The action takes ownership of content, and so of the buttons laid out in it.
    action->setDefaultWidget(content);
    palette->addAction(action);
}

} // namespace fw
