#pragma once
// The drawing of a 2-D render target, done with QPainter on the target's pixels: anti-aliased
// geometry with partial edge coverage, in device-independent units scaled by the target's DPI.
// Shapes wait until the pixels are needed (a clear, a bitmap, the end of drawing); many of
// them, such as the strokes of a project being read, are then painted in bands of rows on
// every core.

#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/raster/UniformTiles.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace gpu {

class Painter2D {
public:
    // Starts painting on `image` (not owned; it must outlive End) with units of dpi / 96 pixels.
    // `tiles`, when given, learn what every drawing call may change.
    void Begin(QImage& image, FLOAT dpiX, FLOAT dpiY, UniformTiles* tiles = nullptr);
    void End();
    bool Active() const { return painter.isActive(); }

    void Clear(const D2D1_COLOR_F& colour);
    void DrawLine(D2D1_POINT_2F from, D2D1_POINT_2F to, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style);
    void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style);
    void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush);
    // Maps the source rectangle's corners onto the destination's, each in its own order.
    void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                    D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source);

private:
    // A line, an ellipse or a square cap with the pen and brush it is painted with.
    struct Shape {
        enum class Kind { Line, Ellipse, Square };
        Kind kind;
        QPointF from;  // a line's start; the centre of an ellipse or square
        QPointF to;    // a line's end
        qreal radiusX;
        qreal radiusY;
        QPen pen;
        QBrush brush;
    };
    // Below this many shapes the bands cost more than they save.
    static constexpr std::size_t BandedFromShapes = 8;

    // Marks the pixels a drawing inside `bounds` (user units) may change, anti-aliased rim
    // included, on the tiles; returns them, clipped to the image.
    QRect MarkDrawn(const QRectF& bounds);
    void AddShape(const Shape& shape, const QRectF& bounds);
    static void PaintShape(QPainter& painter, const Shape& shape);
    void PaintPendingShapes();
    void PaintPendingShapesInBands(int parts);

    QPainter painter;
    bool swapRedBlue = false;
    QImage deviceImage;  // the target's pixels as QPainter paints them, when swapped
    QImage* targetImage = nullptr;
    std::vector<Shape> pendingShapes;
    QRect pendingPixels;  // the pixels the pending shapes may change
    UniformTiles* targetTiles = nullptr;
};

} // namespace gpu
