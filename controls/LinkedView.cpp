/*
 * Carries a view's centre and zoom through a 3 x 3 homography, or through plain size ratios put
 * into the same form.
 */
#include "controls/LinkedView.h"

#include <cmath>

namespace imageview {

Mapping RelativeMapping(std::uint32_t fromWidth, std::uint32_t fromHeight, std::uint32_t toWidth,
    std::uint32_t toHeight)
{
    const double sx = fromWidth > 0 ? double(toWidth) / fromWidth : 1.0;
    const double sy = fromHeight > 0 ? double(toHeight) / fromHeight : 1.0;
    return {sx, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 1.0};
}

ViewPlace MapViewPlace(const ViewPlace& from, const Mapping& h)
{
    const double x = from.x;
    const double y = from.y;
    const double u = h[0] * x + h[1] * y + h[2];
    const double v = h[3] * x + h[4] * y + h[5];
    const double w = h[6] * x + h[7] * y + h[8];
    // Negated so that a NaN w also returns the place unchanged.
    if (!(std::abs(w) > 1e-12))
        return from;
    // d(u / w) / dx = (h0 w - u h6) / w², and likewise for the other three entries.
    const double w2 = w * w;
    const double j00 = (h[0] * w - u * h[6]) / w2;
    const double j01 = (h[1] * w - u * h[7]) / w2;
    const double j10 = (h[3] * w - v * h[6]) / w2;
    const double j11 = (h[4] * w - v * h[7]) / w2;
    const double determinant = j00 * j11 - j01 * j10;
    // A mapping that mirrors has a negative determinant, which has no real square root below.
    if (!(determinant > 0.0) || !std::isfinite(determinant))
        return from;
    // Doubling both sides gives determinant 4, so zoom 1 becomes 0.5.
    return {float(u / w), float(v / w), from.zoom / std::sqrt(determinant)};
}

} // namespace imageview
