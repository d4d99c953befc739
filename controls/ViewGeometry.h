#pragma once

// Zoom, pan and coordinate arithmetic of the image controls, free of any window or device.
//
// Three spaces:
// - client pixels: the control's client area, x right, y down, origin at the top-left corner;
// - world units: one unit per image pixel, x right, y UP; pixel (column c, row r) of a w x h image
//   has its centre at world (c, h - 1 - r), so the pixel centres span (0, 0) .. (w - 1, h - 1);
// - image pixels: x right, y down, (0, 0) at the centre of the top-left pixel (markers and strokes).
//
// Nothing here holds state: ViewTransform (ViewTransform.h) keeps a control's zoom, pan and
// rectangles and calls these functions in the order the control's operations run.

#include <array>
#include <cstdint>

namespace imageview {

// A rectangle in world units.
struct WorldRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

// A point in world units (the pan: the world point shown at the centre of the client area).
struct WorldPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A point in image pixels, and whether it lies on the image (within the pixel centres' extent).
struct ImagePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool onImage = false;
};

// A point in client pixels, unrounded.
struct ClientPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Four rows of four floats, in the byte order a constant buffer takes them (row k at bytes 16k..16k+15).
using ShaderMatrix = std::array<float, 16>;

// Extent of the pixel centres of a width x height image: (0, 0, width - 1, height - 1).
WorldRect ImageExtent(std::uint32_t width, std::uint32_t height);

// Zoom (client pixels per image pixel) at which the whole image, pixel rims included, fits the
// client area. 1000 x 500 in 800 x 600 gives 0.8. A client side of 0 gives 0.
double FitZoom(const WorldRect& imageRect, int clientWidth, int clientHeight);

// What a zoom request becomes: kept when above minZoom, else (also when NaN) minZoom. No upper limit.
double LimitZoom(double requested, double minZoom);

// One mouse-wheel step about the view centre: sqrt(z * f * z) with f = 1.5 for a positive delta,
// 2/3 otherwise (a delta of 0 zooms out); the size of the delta does not matter.
double WheelZoom(double zoom, int wheelDelta);

// World units per client pixel at a zoom, in single precision as the controls keep it.
float UnitsPerPixel(double zoom);

// A length in client pixels expressed in image pixels at a zoom, in single precision
// (the marker hit square's half side of 4, the peephole stroke width of 50).
float ClientToImageLength(float clientPixels, double zoom);

// The client area in world units, centred on the origin (pan not included).
WorldRect ViewRect(int clientWidth, int clientHeight, float unitsPerPixel);

// An image side in client pixels, rims included, rounded: int((high - low + 1) / unitsPerPixel + 0.5).
int ImageScreenExtent(float low, float high, float unitsPerPixel);

// The pan x (world units) a request becomes: an image wider than the client area
// (clientWidth < imageScreenWidth) pans until a visible edge reaches the outermost pixel centre,
// otherwise it stays centred.
float LimitPanX(float x, const WorldRect& viewRect, const WorldRect& imageRect, int clientWidth,
                int imageScreenWidth);

// The same for the pan y, with the top limit tested before the bottom one.
float LimitPanY(float y, const WorldRect& viewRect, const WorldRect& imageRect, int clientHeight,
                int imageScreenHeight);

// The pan a drag step asks for (before the limits): the image follows the mouse, so a move of
// (dx, dy) client pixels moves the pan by (-dx, +dy) x unitsPerPixel. The control starts the next
// step from the LIMITED pan and the current mouse position, so no overshoot accumulates.
WorldPoint DragPan(WorldPoint stepStartPan, int stepStartX, int stepStartY, int x, int y,
                   float unitsPerPixel);

// A rectangle moved by a pan (viewRect -> visibleRect).
WorldRect Moved(const WorldRect& rect, WorldPoint pan);

// Client pixels -> image pixels. onImage is false outside the pixel centres' extent, the outer
// half-pixel rim included; the coordinates are then still those of the image (for example -0.25).
// A control without an image reports the client coordinates themselves instead; that choice is
// the caller's.
ImagePoint ClientToImage(float clientX, float clientY, float unitsPerPixel,
                         const WorldRect& visibleRect, const WorldRect& imageRect);

// Image pixels -> client pixels, unrounded; the inverse of ClientToImage.
ClientPoint ImageToClient(float imageX, float imageY, float unitsPerPixel,
                          const WorldRect& visibleRect, const WorldRect& imageRect);

// The cbPerObject matrix (mWorld): the unit quad (corners at +-0.5) scaled to width x height and
// moved to the centre of imageRect, transposed for upload.
ShaderMatrix WorldMatrix(std::uint32_t width, std::uint32_t height, const WorldRect& imageRect);

// The cbChangeOnResize matrix (mProjection): the left-handed orthographic off-centre projection of
// viewRect with near plane 0.1 and far plane 1000, transposed for upload.
ShaderMatrix ProjectionMatrix(const WorldRect& viewRect);

} // namespace imageview
