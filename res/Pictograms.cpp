/*
 * Draws the application's pictures as vector shapes, so one set of coordinates serves every size.
 * DrawPictogram maps the target box onto the grid and a switch picks the function for the picture;
 * larger pictures are composed from shared ones such as the photo, the page and the floppy disk.
 * Shapes are opaque unless stated, so the order of drawing decides what covers what. Functions
 * leave their last pen and brush set, so each one sets its own first, while changes of transform,
 * clip or opacity are enclosed in save and restore.
 */
#include "res/Pictograms.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace resources {

namespace {

// Every pictogram is drawn on a grid of 32 x 32 units; at 16 pixels a unit is
// half a pixel, so outlines are 2 units wide to stay one pixel sharp.
constexpr qreal Grid = 32.0;
constexpr qreal OutlineWidth = 2.0;

const QColor Ink(0x3C, 0x44, 0x50);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Sky(0x8E, 0xC5, 0xEE);
const QColor Hill(0x4E, 0x9A, 0x3A);
const QColor Sun(0xF6, 0xC3, 0x3B);
const QColor Blue(0x2F, 0x6F, 0xB5);
const QColor Orange(0xE8, 0x89, 0x2B);
const QColor Red(0xD2, 0x42, 0x3A);
const QColor Steel(0x9A, 0xA3, 0xAE);
const QColor Folder(0xF2, 0xB7, 0x4B);
const QColor Wood(0xA8, 0x6B, 0x3C);

// The round cap matters beyond line ends: a single point drawn with this pen shows as a dot as
// wide as the pen, which the printer and About pictures use.
QPen Outline(const QColor& colour = Ink, qreal width = OutlineWidth)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A landscape photograph: sky, a sun and two hills, framed.
void DrawPhoto(QPainter& painter, const QRectF& frame, const QColor& skyColour, const QColor& hillColour)
{
    // The clip keeps sky and hills inside the rounded corners. It is undone before the frame is
    // stroked, since the outline lies half outside the rectangle and the clip would cut that half
    // away.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, 1.5, 1.5);
    painter.setClipPath(clip);
    painter.fillRect(frame, skyColour);
    const qreal w = frame.width();
    const qreal h = frame.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Sun);
    // Both radii come from the width, so the sun stays round in a frame that is not square. In a
    // 25 x 20 frame at (2, 4) it sits at (20, 10) with radius 2.75.
    painter.drawEllipse(QPointF(frame.left() + w * 0.72, frame.top() + h * 0.3), w * 0.11, w * 0.11);
    // Heights are fractions measured down from the top, so the smaller number is the higher peak:
    // the left hill at 0.38 rises above the right one at 0.52.
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left(), frame.top() + h * 0.75);
    hills.lineTo(frame.left() + w * 0.35, frame.top() + h * 0.38);
    hills.lineTo(frame.left() + w * 0.6, frame.top() + h * 0.66);
    hills.lineTo(frame.left() + w * 0.75, frame.top() + h * 0.52);
    hills.lineTo(frame.right(), frame.top() + h * 0.8);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    painter.setBrush(hillColour);
    painter.drawPath(hills);
    painter.restore();
    painter.setPen(Outline());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 1.5, 1.5);
}

// A round badge with the digit 1 or 2, drawn as strokes so no font is needed.
void DrawNumberBadge(QPainter& painter, const QPointF& centre, int digit, const QColor& colour)
{
    // With half its outline the badge reaches 7.75 units from its centre; placed at (23, 23) it
    // ends at 30.75, just inside the grid.
    const qreal radius = 7.0;
    painter.setPen(Outline(Paper, 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    QPainterPath glyph;
    const qreal x = centre.x();
    const qreal y = centre.y();
    // Any digit other than 1 is drawn as a 2.
    if (digit == 1) {
        glyph.moveTo(x - 2.2, y - 2.2);
        glyph.lineTo(x + 0.6, y - 4.2);
        glyph.lineTo(x + 0.6, y + 4.4);
    } else {
        glyph.moveTo(x - 3.0, y - 2.0);
        glyph.cubicTo(x - 2.6, y - 5.2, x + 3.4, y - 5.2, x + 3.0, y - 1.6);
        glyph.cubicTo(x + 2.6, y + 0.6, x - 1.0, y + 1.6, x - 3.2, y + 4.4);
        glyph.lineTo(x + 3.4, y + 4.4);
    }
    painter.setPen(Outline(Paper, 2.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
}

void DrawPage(QPainter& painter, const QRectF& page)
{
    // A page 18 wide gets a fold of 5.4 units, cut equally from the top and the right side so that
    // the crease runs at 45 degrees.
    const qreal fold = page.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(Outline());
    painter.setBrush(Paper);
    painter.drawPath(sheet);
    // This path is left open: the fill closes along the diagonal by itself, and the sheet's own
    // outline has already drawn that edge.
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    painter.setBrush(QColor(0xDD, 0xE3, 0xEA));
    painter.drawPath(corner);
}

void DrawNewDocument(QPainter& painter)
{
    DrawPage(painter, QRectF(7, 3, 18, 26));
    painter.setPen(Outline(Steel, 1.5));
    for (qreal y : {15.0, 19.0, 23.0})
        painter.drawLine(QPointF(11, y), QPointF(21, y));
    // The star of something new.
    painter.setPen(Outline(Sun.darker(120), 2.0));
    painter.drawLine(QPointF(6, 3), QPointF(6, 9));
    painter.drawLine(QPointF(3, 6), QPointF(9, 6));
}

void DrawOpenFolder(QPainter& painter)
{
    // Also left open, so no line is stroked from (25, 14) back to (3, 26). The fill does end along
    // that line, and the front panel drawn next hides it.
    QPainterPath back;
    back.moveTo(3, 26);
    back.lineTo(3, 7);
    back.lineTo(11, 7);
    back.lineTo(14, 10);
    back.lineTo(25, 10);
    back.lineTo(25, 14);
    painter.setPen(Outline());
    painter.setBrush(Folder.darker(115));
    painter.drawPath(back);
    QPainterPath front;
    front.moveTo(3, 26);
    front.lineTo(8, 14);
    front.lineTo(30, 14);
    front.lineTo(25, 26);
    front.closeSubpath();
    painter.setBrush(Folder);
    painter.drawPath(front);
}

void DrawFloppy(QPainter& painter, const QRectF& body, bool photoLabel)
{
    // A body 24 units wide loses 3.84 units at its top right corner.
    const qreal cut = body.width() * 0.16;
    QPainterPath shape;
    shape.moveTo(body.topLeft());
    shape.lineTo(body.right() - cut, body.top());
    shape.lineTo(body.right(), body.top() + cut);
    shape.lineTo(body.bottomRight());
    shape.lineTo(body.bottomLeft());
    shape.closeSubpath();
    painter.setPen(Outline());
    painter.setBrush(Blue);
    painter.drawPath(shape);
    const qreal w = body.width();
    const qreal h = body.height();
    painter.setBrush(Steel);
    painter.drawRect(QRectF(body.left() + w * 0.25, body.top(), w * 0.45, h * 0.3));
    // Starts halfway down and takes the other half of the height, so the label's lower edge lies
    // on the body's.
    const QRectF label(body.left() + w * 0.16, body.top() + h * 0.5, w * 0.68, h * 0.5);
    if (photoLabel) {
        DrawPhoto(painter, label, Sky, Hill);
    } else {
        painter.setBrush(Paper);
        painter.drawRect(label);
    }
}

void DrawPencil(QPainter& painter, const QPointF& tip, qreal length)
{
    painter.save();
    // The pencil is laid out along the x axis with its point at the origin, then moved and turned.
    // As y grows downwards, -45 degrees lifts the blunt end up and to the right: a tip at (16, 30)
    // with length 18 ends near (28.7, 17.3).
    painter.translate(tip);
    painter.rotate(-45);
    QPainterPath pencil;
    pencil.moveTo(0, 0);
    pencil.lineTo(4, -2.5);
    pencil.lineTo(length, -2.5);
    pencil.lineTo(length, 2.5);
    pencil.lineTo(4, 2.5);
    pencil.closeSubpath();
    painter.setPen(Outline(Ink, 1.5));
    painter.setBrush(Orange);
    painter.drawPath(pencil);
    painter.restore();
}

void DrawPrint(QPainter& painter)
{
    painter.setPen(Outline());
    painter.setBrush(Paper);
    painter.drawRect(QRectF(9, 3, 14, 10));
    // The housing goes on after the upper sheet and before the lower one, so the first seems to
    // enter it from behind and the second to come out in front.
    painter.setBrush(Steel);
    painter.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    painter.setBrush(Paper);
    painter.drawRect(QRectF(9, 19, 14, 10));
    painter.setPen(Outline(Hill, 1.5));
    painter.drawPoint(QPointF(25, 16));
}

void DrawExit(QPainter& painter)
{
    painter.setPen(Outline());
    painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
    painter.drawRect(QRectF(4, 4, 14, 24));
    painter.setPen(Outline(Red, 3.0));
    // The shaft begins inside the door, which ends at x = 18, and both head strokes meet it at
    // (28, 16), where the round caps merge into one tip.
    painter.drawLine(QPointF(12, 16), QPointF(28, 16));
    painter.drawLine(QPointF(23, 11), QPointF(28, 16));
    painter.drawLine(QPointF(23, 21), QPointF(28, 16));
}

void DrawAbout(QPainter& painter)
{
    painter.setPen(Outline(Blue.darker(130)));
    painter.setBrush(Blue);
    painter.drawEllipse(QPointF(16, 16), 13, 13);
    painter.setPen(Outline(Paper, 4.0));
    // The dot of the i is 4 units across and ends at 11.5; the stem's cap begins at 13, which
    // leaves a gap of 1.5 units.
    painter.drawPoint(QPointF(16, 9.5));
    painter.drawLine(QPointF(16, 15), QPointF(16, 23));
}

void DrawOpenImage(QPainter& painter, int digit, const QColor& badge)
{
    DrawPhoto(painter, QRectF(2, 4, 25, 20), Sky, Hill);
    // Drawn second, as the badge lies over the photo's lower right corner.
    DrawNumberBadge(painter, QPointF(23, 23), digit, badge);
}

// Two photographs of one scene, the second lying over the first where they overlap.
void DrawMerge(QPainter& painter)
{
    DrawPhoto(painter, QRectF(2, 3, 20, 16), Sky, Hill);
    painter.save();
    // Lets the first photo show faintly through where the two overlap, from x = 10 to 22 and y =
    // 13 to 19.
    painter.setOpacity(0.8);
    DrawPhoto(painter, QRectF(10, 13, 20, 16), QColor(0xF4, 0xD6, 0xA8), Orange);
    painter.restore();
    // The second photo's frame was stroked at the reduced opacity too, so it is drawn again at
    // full strength to match the first.
    painter.setPen(Outline());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(10, 13, 20, 16), 1.5, 1.5);
}

// A photograph with a soft-edged peephole through which the other one shows.
void DrawComposite(QPainter& painter)
{
    const QRectF frame(2, 4, 28, 24);
    DrawPhoto(painter, frame, Sky, Hill);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, 1.5, 1.5);
    painter.setClipPath(clip);
    // The hole is nearly solid out to 0.65 x 9 = 5.85 units and fades to nothing at 9, which gives
    // the soft edge.
    QRadialGradient peephole(QPointF(13, 17), 9);
    peephole.setColorAt(0.0, Orange);
    peephole.setColorAt(0.65, QColor(Orange.red(), Orange.green(), Orange.blue(), 220));
    peephole.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(peephole);
    painter.drawEllipse(QPointF(13, 17), 9, 9);
    painter.restore();
    painter.setPen(Outline());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 1.5, 1.5);
}

void DrawUndo(QPainter& painter)
{
    QPainterPath arc;
    arc.moveTo(8, 13);
    arc.cubicTo(12, 6, 26, 6, 27, 16);
    arc.cubicTo(27, 23, 21, 27, 14, 27);
    painter.setPen(Outline(Blue, 4.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);
    // The head comes last because the shaft starts at (8, 13), inside this triangle, which hides
    // most of its blunt end.
    QPainterPath head;
    head.moveTo(3, 6);
    head.lineTo(14, 12);
    head.lineTo(4, 18);
    head.closeSubpath();
    painter.setPen(Outline(Blue, 1.5));
    painter.setBrush(Blue);
    painter.drawPath(head);
}

void DrawRedo(QPainter& painter)
{
    // Undo's arrow turned to point the other way.
    painter.save();
    // Together with the scale this maps x to 32 - x, so the arrow tip at 3 lands on 29. Without
    // the shift the mirrored picture would fall left of the grid.
    painter.translate(32, 0);
    painter.scale(-1, 1);
    DrawUndo(painter);
    painter.restore();
}

void DrawPaintBrush(QPainter& painter)
{
    painter.save();
    // The brush is laid out upright around the origin, 15 units each way, and turned about the
    // grid's centre. The handle's end comes to about (26.6, 5.4) and the bristles' tip to about
    // (5.4, 26.6).
    painter.translate(16, 16);
    painter.rotate(45);
    painter.setPen(Outline(Ink, 1.5));
    painter.setBrush(Wood);
    painter.drawRoundedRect(QRectF(-2.5, -15, 5, 14), 2, 2);
    painter.setBrush(Steel);
    // Starts one unit above the handle's lower end and stops where the bristles begin, so it
    // covers the first joint and meets the second.
    painter.drawRect(QRectF(-3.5, -2, 7, 5));
    QPainterPath bristles;
    bristles.moveTo(-3.5, 3);
    bristles.lineTo(3.5, 3);
    bristles.cubicTo(4, 8, 2, 12, 0, 15);
    bristles.cubicTo(-2, 12, -4, 8, -3.5, 3);
    painter.setBrush(QColor(0x22, 0xB0, 0x22));
    painter.drawPath(bristles);
    painter.restore();
}

void DrawEraser(QPainter& painter)
{
    painter.setPen(Outline(Steel, 1.5));
    // The table line is drawn before the painter is turned, so it stays level under the tilted
    // eraser.
    painter.drawLine(QPointF(4, 29), QPointF(29, 29));
    painter.save();
    painter.translate(16, 15);
    painter.rotate(-40);
    painter.setPen(Outline());
    painter.setBrush(QColor(0xF0, 0x8A, 0x8A));
    // The two halves meet at x = 0, the point the eraser is turned about.
    painter.drawRoundedRect(QRectF(-12, -6, 12, 12), 1.5, 1.5);
    painter.setBrush(Paper);
    painter.drawRoundedRect(QRectF(0, -6, 12, 12), 1.5, 1.5);
    painter.restore();
}

void DrawClear(QPainter& painter)
{
    painter.setPen(Outline());
    painter.setBrush(Steel);
    // The lid ends at y = 10, where the bin's open top begins, so the two share that edge.
    painter.drawRect(QRectF(5, 7, 22, 3));
    painter.drawRect(QRectF(13, 3, 6, 4));
    QPainterPath bin;
    bin.moveTo(7, 10);
    bin.lineTo(9, 29);
    bin.lineTo(23, 29);
    bin.lineTo(25, 10);
    bin.closeSubpath();
    painter.setBrush(QColor(0xD5, 0xDA, 0xE0));
    painter.drawPath(bin);
    painter.setPen(Outline(Steel.darker(130), 1.5));
    for (qreal x : {12.5, 16.0, 19.5})
        painter.drawLine(QPointF(x, 14), QPointF(x, 25));
}

void DrawRemove(QPainter& painter)
{
    painter.setPen(Outline(Red.darker(120)));
    painter.setBrush(Red);
    painter.drawEllipse(QPointF(16, 16), 13, 13);
    painter.setPen(Outline(Paper, 4.0));
    // The arms end about 7.1 units from the centre, 9.1 with their caps, well inside the disc's
    // radius of 13.
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
}

// Three overlapping discs of paint: red, green and blue.
void DrawColour(QPainter& painter)
{
    // The discs are opaque and do not mix: green covers part of blue, and red, drawn last, covers
    // part of both.
    painter.setPen(Outline(Ink, 1.5));
    painter.setBrush(QColor(0x30, 0x60, 0xE0));
    painter.drawEllipse(QPointF(16, 21), 8, 8);
    painter.setBrush(QColor(0x30, 0xB0, 0x30));
    painter.drawEllipse(QPointF(21.5, 11.5), 8, 8);
    painter.setBrush(QColor(0xE0, 0x30, 0x30));
    painter.drawEllipse(QPointF(10.5, 11.5), 8, 8);
}

// The application's mark: two photographs welded into one on a rounded tile.
void DrawLogo(QPainter& painter)
{
    QLinearGradient tile(0, 0, 0, Grid);
    tile.setColorAt(0, QColor(0x3C, 0x86, 0xD0));
    tile.setColorAt(1, QColor(0x1E, 0x4F, 0x8C));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    painter.save();
    // Shrinks the merge picture to 30 / 32 and moves it in by one unit, so 0 to 32 becomes 1 to 31
    // and lies within the tile. Its outlines shrink as well, from 2 to 1.875 units.
    painter.translate(1, 1);
    painter.scale(30.0 / Grid, 30.0 / Grid);
    DrawMerge(painter);
    painter.restore();
}

void DrawHelpBulb(QPainter& painter)
{
    // The bright centre is left of and above the middle of the glass, which reads as light falling
    // from that side.
    QRadialGradient glass(QPointF(14, 10), 12);
    glass.setColorAt(0, QColor(0xFF, 0xF6, 0xB0));
    glass.setColorAt(1, Sun);
    QPainterPath bulb;
    bulb.moveTo(12, 22);
    bulb.cubicTo(12, 18, 6, 16, 6, 11);
    bulb.cubicTo(6, 5, 11, 2, 16, 2);
    bulb.cubicTo(21, 2, 26, 5, 26, 11);
    bulb.cubicTo(26, 16, 20, 18, 20, 22);
    bulb.closeSubpath();
    painter.setPen(Outline(Sun.darker(160)));
    painter.setBrush(glass);
    painter.drawPath(bulb);
    painter.setPen(Outline());
    painter.setBrush(Steel);
    // The socket is drawn over the foot of the glass and hides the outline that closes it at y =
    // 22.
    painter.drawRoundedRect(QRectF(12, 22, 8, 6), 1.5, 1.5);
    painter.drawLine(QPointF(14, 30), QPointF(18, 30));
}

// Two photographs side by side with matching points joined across them.
void DrawFindPairs(QPainter& painter)
{
    DrawPhoto(painter, QRectF(1, 6, 13, 12), Sky, Hill);
    DrawPhoto(painter, QRectF(18, 14, 13, 12), QColor(0xF4, 0xD6, 0xA8), Orange);
    // Each right-hand point is its left-hand one moved by (17, 8), the same shift as between the
    // two frames, so the points mark the same spots in both photos. Moving a frame means moving
    // its points.
    const QPointF pairs[3][2]{{{5, 9}, {22, 17}}, {{11, 11}, {28, 19}}, {{7, 15}, {24, 23}}};
    painter.setPen(QPen(Blue, 1.2, Qt::DashLine, Qt::RoundCap));
    for (const auto& pair : pairs)
        painter.drawLine(pair[0], pair[1]);
    painter.setPen(Outline(Paper, 1.0));
    painter.setBrush(Red);
    // The markers follow in a loop of their own so that they cover the ends of all the dashed
    // lines.
    for (const auto& pair : pairs) {
        painter.drawEllipse(pair[0], 2.2, 2.2);
        painter.drawEllipse(pair[1], 2.2, 2.2);
    }
}

// A marker drawn into the centre of cross hairs.
void DrawRefinePairs(QPainter& painter)
{
    painter.setPen(Outline(Ink, 1.5));
    painter.setBrush(Paper);
    painter.drawEllipse(QPointF(16, 16), 12, 12);
    // Both circles are filled, so the smaller one must come second or it would be painted over.
    painter.drawEllipse(QPointF(16, 16), 6.5, 6.5);
    // Each hair stops 7 units from the centre, half a unit outside the inner ring, which keeps the
    // middle clear for the marker.
    painter.drawLine(QPointF(16, 1), QPointF(16, 9));
    painter.drawLine(QPointF(16, 23), QPointF(16, 31));
    painter.drawLine(QPointF(1, 16), QPointF(9, 16));
    painter.drawLine(QPointF(23, 16), QPointF(31, 16));
    painter.setPen(Outline(Paper, 1.0));
    painter.setBrush(Red);
    painter.drawEllipse(QPointF(16, 16), 3.2, 3.2);
}

void DrawOnGrid(QPainter& painter, Pictogram pictogram)
{
    // There is no default case: a value without a case draws nothing, and compilers can warn about
    // an enumerator that was forgotten here.
    switch (pictogram) {
    case Pictogram::NewDocument: DrawNewDocument(painter); break;
    case Pictogram::OpenFolder: DrawOpenFolder(painter); break;
    case Pictogram::Save: DrawFloppy(painter, QRectF(4, 4, 24, 24), false); break;
    case Pictogram::SaveAs:
        // Smaller than for Save and set in the upper left, to leave room for the pencil that
        // crosses its lower right corner.
        DrawFloppy(painter, QRectF(2, 2, 22, 22), false);
        DrawPencil(painter, QPointF(16, 30), 18);
        break;
    case Pictogram::Print: DrawPrint(painter); break;
    case Pictogram::Exit: DrawExit(painter); break;
    case Pictogram::About: DrawAbout(painter); break;
    case Pictogram::OpenPrimary: DrawOpenImage(painter, 1, Blue); break;
    case Pictogram::OpenSecondary: DrawOpenImage(painter, 2, Orange); break;
    case Pictogram::Merge: DrawMerge(painter); break;
    case Pictogram::Composite: DrawComposite(painter); break;
    case Pictogram::Undo: DrawUndo(painter); break;
    case Pictogram::Redo: DrawRedo(painter); break;
    case Pictogram::SaveImage: DrawFloppy(painter, QRectF(3, 3, 26, 26), true); break;
    case Pictogram::PaintBrush: DrawPaintBrush(painter); break;
    case Pictogram::Eraser: DrawEraser(painter); break;
    case Pictogram::Clear: DrawClear(painter); break;
    case Pictogram::Remove: DrawRemove(painter); break;
    case Pictogram::Colour: DrawColour(painter); break;
    case Pictogram::Logo: DrawLogo(painter); break;
    case Pictogram::HelpBulb: DrawHelpBulb(painter); break;
    case Pictogram::FindPairs: DrawFindPairs(painter); break;
    case Pictogram::RefinePairs: DrawRefinePairs(painter); break;
    }
}

} // namespace

// The painter comes back as it was given, so a caller can draw cell after cell with the same one.
// A box that is not square stretches the picture.
void DrawPictogram(QPainter& painter, Pictogram pictogram, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move must come before the scaling, or the offset would be scaled too. For a 16 pixel box
    // at x = 32 the grid point (16, 16) lands on (32 + 8, 8) = (40, 8).
    painter.translate(box.topLeft());
    painter.scale(box.width() / Grid, box.height() / Grid);
    DrawOnGrid(painter, pictogram);
    painter.restore();
}

} // namespace resources
