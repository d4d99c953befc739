/*
 * Works out the zoom, the pan limits, the point conversions and the two shader matrices. The zoom
 * becomes units per pixel, from which the view rectangle and the image's screen size follow. The
 * pan is limited against these and moves the view rectangle to the visible one, which the point
 * conversions need. An image rectangle spans pixel centres, so a size taken from it needs 1 added
 * for the two half-pixel rims.
 */
#include "controls/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace imageview {

WorldRect ImageExtent(std::uint32_t width, std::uint32_t height)
{
    // Converted to float before 1 is taken off, so a width of 0 gives -1 instead of wrapping round
    // as an unsigned number.
    return {0.0f, 0.0f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f};
}

double FitZoom(const WorldRect& imageRect, int clientWidth, int clientHeight)
{
    // Image pixels per client pixel on each side; the larger ratio is the tighter fit. 1000 x 500
    // in 800 x 600 gives 1.25 and 0.8333, hence 1 / 1.25 = 0.8. The division is in double, so a
    // client side of 0 gives infinity, whose reciprocal is 0.
    const double widthRatio =
        (static_cast<double>(imageRect.right) - imageRect.left + 1.0) / clientWidth;
    const double heightRatio =
        (static_cast<double>(imageRect.top) - imageRect.bottom + 1.0) / clientHeight;
    return 1.0 / std::max(widthRatio, heightRatio);
}

double LimitZoom(double requested, double minZoom)
{
    // Written so that NaN fails the comparison and falls to the minimum.
    return requested > minZoom ? requested : minZoom;
}

double WheelZoom(double zoom, int wheelDelta)
{
    // The factors are reciprocals, so a step in followed by a step out returns to the same zoom,
    // apart from rounding.
    const double factor = wheelDelta > 0 ? 1.5 : 2.0 / 3.0;
    // The square root halves the step: about 1.2247 in, 0.8165 out.
    return std::sqrt(zoom * factor * zoom);
}

float UnitsPerPixel(double zoom)
{
    return 1.0f / static_cast<float>(zoom);
}

float ClientToImageLength(float clientPixels, double zoom)
{
    return clientPixels / static_cast<float>(zoom);
}

WorldRect ViewRect(int clientWidth, int clientHeight, float unitsPerPixel)
{
    const float width = clientWidth * unitsPerPixel;
    const float height = clientHeight * unitsPerPixel;
    WorldRect rect;
    // The opposite edge is taken from this one plus the full width, not halved again. 800 x 600 at
    // 1.25 units per pixel gives -500 to 500 and -375 to 375.
    rect.left = -(width * 0.5f);
    rect.right = rect.left + width;
    rect.bottom = -(height * 0.5f);
    rect.top = rect.bottom + height;
    return rect;
}

int ImageScreenExtent(float low, float high, float unitsPerPixel)
{
    // The cast cuts off the fraction, so adding 0.5 rounds a positive size: pixel centres 0 to 999
    // at 1.25 give 800.5, hence 800.
    return static_cast<int>((high - low + 1.0f) / unitsPerPixel + 0.5f);
}

float LimitPanX(float x, const WorldRect& viewRect, const WorldRect& imageRect, int clientWidth,
                int imageScreenWidth)
{
    // An image that just fills the client area counts as fitting, and the requested x is then
    // ignored.
    if (clientWidth >= imageScreenWidth)
        return (imageRect.left + imageRect.right) * 0.5f;
    // Negative when the view's left edge passes the image's; taking it off moves the pan back by
    // just that much. With a view from -500, an image from 0 and x = 480, it is -20 and the pan
    // becomes 500.
    const float beyondLeft = (viewRect.left + x) - imageRect.left;
    if (beyondLeft < 0.0f)
        return x - beyondLeft;
    const float beyondRight = imageRect.right - (viewRect.right + x);
    if (beyondRight < 0.0f)
        return x + beyondRight;
    return x;
}

float LimitPanY(float y, const WorldRect& viewRect, const WorldRect& imageRect, int clientHeight,
                int imageScreenHeight)
{
    if (clientHeight >= imageScreenHeight)
        return (imageRect.bottom + imageRect.top) * 0.5f;
    // Top is the larger y, so passing a limit gives a positive difference here where LimitPanX has
    // a negative one.
    const float beyondTop = (viewRect.top + y) - imageRect.top;
    if (beyondTop > 0.0f)
        return y - beyondTop;
    const float beyondBottom = imageRect.bottom - (viewRect.bottom + y);
    if (beyondBottom > 0.0f)
        return y + beyondBottom;
    return y;
}

// At 1.25 units per pixel, a drag of 8 pixels right and 4 down takes the pan from (500, 250) to
// (490, 255).
WorldPoint DragPan(WorldPoint stepStartPan, int stepStartX, int stepStartY, int x, int y,
                   float unitsPerPixel)
{
    // Client y grows downward, world y upward: a downward drag raises the pan's y.
    return {stepStartPan.x - (x - stepStartX) * unitsPerPixel,
            stepStartPan.y + (y - stepStartY) * unitsPerPixel};
}

WorldRect Moved(const WorldRect& rect, WorldPoint pan)
{
    // The values follow WorldRect's field order: left, bottom, right, top.
    return {rect.left + pan.x, rect.bottom + pan.y, rect.right + pan.x, rect.top + pan.y};
}

ImagePoint ClientToImage(float clientX, float clientY, float unitsPerPixel,
                         const WorldRect& visibleRect, const WorldRect& imageRect)
{
    // Goes through world units: y is flipped at the top of the visible rectangle here, and again
    // at the top of the image to give image pixels.
    const float worldX = clientX * unitsPerPixel + visibleRect.left;
    const float worldY = visibleRect.top - clientY * unitsPerPixel;
    const bool onImage = imageRect.left <= worldX && worldX <= imageRect.right &&
                         imageRect.bottom <= worldY && worldY <= imageRect.top;
    return {worldX - imageRect.left, imageRect.top - worldY, onImage};
}

ClientPoint ImageToClient(float imageX, float imageY, float unitsPerPixel,
                          const WorldRect& visibleRect, const WorldRect& imageRect)
{
    return {(imageRect.left + imageX - visibleRect.left) / unitsPerPixel,
            (visibleRect.top - (imageRect.top - imageY)) / unitsPerPixel};
}

ShaderMatrix WorldMatrix(std::uint32_t width, std::uint32_t height, const WorldRect& imageRect)
{
    // For a width of 1000 the centre is 499.5, so the scaled quad spans -0.5 to 999.5: the pixel
    // centres and their rims.
    const float centreX = (imageRect.left + imageRect.right) / 2.0f;
    const float centreY = (imageRect.bottom + imageRect.top) / 2.0f;
    // Transpose of Scale(width, height, 1) * Translate(centreX, centreY, 0) (row vectors).
    return {static_cast<float>(width), 0.0f, 0.0f, centreX,
            0.0f, static_cast<float>(height), 0.0f, centreY,
            0.0f, 0.0f, 1.0f, 0.0f,
            0.0f, 0.0f, 0.0f, 1.0f};
}

ShaderMatrix ProjectionMatrix(const WorldRect& viewRect)
{
    // A depth of 0.1 maps to 0 and one of 1000 to 1. For a rectangle centred on the origin, as
    // ViewRect makes it, the x and y translations come to 0.
    constexpr float nearPlane = 0.1f;
    constexpr float farPlane = 1000.0f;
    const float reciprocalWidth = 1.0f / (viewRect.right - viewRect.left);
    const float reciprocalHeight = 1.0f / (viewRect.top - viewRect.bottom);
    const float depthRange = 1.0f / (farPlane - nearPlane);
    // Transpose of the rows (2/(R-L), 0, 0, 0), (0, 2/(T-B), 0, 0), (0, 0, 1/(f-n), 0),
    // (-(L+R)/(R-L), -(T+B)/(T-B), -n/(f-n), 1).
    return {reciprocalWidth + reciprocalWidth, 0.0f, 0.0f,
            -(viewRect.left + viewRect.right) * reciprocalWidth,
            0.0f, reciprocalHeight + reciprocalHeight, 0.0f,
            -(viewRect.top + viewRect.bottom) * reciprocalHeight,
            0.0f, 0.0f, depthRange, -depthRange * nearPlane,
            0.0f, 0.0f, 0.0f, 1.0f};
}

} // namespace imageview
