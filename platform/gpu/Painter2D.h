#pragma once
// The drawing of a 2-D render target, done with QPainter on the target's pixels: anti-aliased
// geometry with partial edge coverage, in device-independent units scaled by the target's DPI.

#include "platform/gpu/D2D1.h"
#include "platform/gpu/UniformTiles.h"

#include <QImage>
#include <QPainter>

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
    // The pixels a drawing inside `bounds` (user units) may change, anti-aliased rim included.
    void MarkDrawn(const QRectF& bounds);

    QPainter painter;
    bool swapRedBlue = false;
    QImage deviceImage;  // the target's pixels as QPainter paints them, when swapped
    QImage* targetImage = nullptr;
    UniformTiles* targetTiles = nullptr;
};

} // namespace gpu
