#pragma once
// The pictures of the ribbon's image strips, the icons and the help prompt
// bitmap, drawn as vectors so every size is sharp.

class QPainter;
class QRectF;

namespace resources {

enum class Pictogram {
    NewDocument,
    OpenFolder,
    Save,
    SaveAs,
    Print,
    Exit,
    About,
    OpenPrimary,
    OpenSecondary,
    Merge,
    Composite,
    Undo,
    Redo,
    SaveImage,
    PaintBrush,
    Eraser,
    Clear,
    Remove,
    Colour,
    Logo,
    HelpBulb,
    FindPairs,
    RefinePairs,
};

// Draws `pictogram` into the square `box`, leaving the painter's state as it was.
void DrawPictogram(QPainter& painter, Pictogram pictogram, const QRectF& box);

} // namespace resources
