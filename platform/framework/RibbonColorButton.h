#pragma once
// A colour button on the ribbon: a click on the button sends its command, the
// arrow opens a palette (an optional automatic entry on top, a grid of colours,
// and "other colours" through the colour dialog). Choosing a colour sets it and
// sends the command too. Colours are 32-bit values, red in the lowest byte.

#include "platform/framework/Constants.h"

#include <QImage>
#include <QToolButton>

#include <functional>
#include <optional>

class QMenu;

namespace fw {

class RibbonColorButton : public QToolButton {
public:
    explicit RibbonColorButton(UINT id, QWidget* parent = nullptr);

    UINT GetID() const { return id; }
    COLORREF GetColor() const { return colour; }
    void SetColor(COLORREF newColour);
    void SetImage(const QImage& smallImage);
    void SetColorBoxSize(int side) { boxSize = side; }
    void EnableAutomaticButton(const QString& text, COLORREF automaticColour, bool enable = true);
    void EnableOtherButton(const QString& text) { otherText = text; }

    // What the user's choice in the palette does: set the colour and send the command.
    void ChooseColor(COLORREF chosen);
    // "Other colours": asks the dialog provider; nothing when cancelled.
    void ChooseOtherColor();
    // The palette's colours, in grid order.
    static const std::vector<COLORREF>& PaletteColours();

    void SetOnColorChosen(std::function<void()> handler) { onColorChosen = std::move(handler); }

private:
    void UpdateIcon();
    void FillPalette();

    UINT id;
    COLORREF colour = 0;
    QImage image;
    int boxSize = 22;
    std::optional<COLORREF> automatic;
    QString automaticText;
    QString otherText;
    QMenu* palette;
    std::function<void()> onColorChosen;
};

} // namespace fw
