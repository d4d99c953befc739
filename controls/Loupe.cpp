#include "controls/Loupe.h"

#include <algorithm>
#include <cmath>

namespace imageview {

LoupeLayout PlaceLoupe(float sx, float sy, ClientPoint pointer)
{
    LoupeLayout layout;
    constexpr int Half = LoupeSourcePixels / 2;
    layout.sourceLeft = int(std::lround(sx)) - Half;
    layout.sourceTop = int(std::lround(sy)) - Half;
    const float before = LoupeGap + LoupeSide;
    layout.topLeft.x = pointer.x - before >= 0.0f ? pointer.x - before : pointer.x + LoupeGap;
    layout.topLeft.y = pointer.y - before >= 0.0f ? pointer.y - before : pointer.y + LoupeGap;
    // Image pixel c covers [c - 0.5, c + 0.5] in image pixels and [4 (c - left), 4 (c - left + 1)]
    // in the loupe.
    layout.spot.x = layout.topLeft.x + (sx - float(layout.sourceLeft) + 0.5f) * LoupeMagnification;
    layout.spot.y = layout.topLeft.y + (sy - float(layout.sourceTop) + 0.5f) * LoupeMagnification;
    return layout;
}

MarkerPosition NudgedMarker(MarkerPosition marker, float dx, float dy, const WorldRect& imageRect)
{
    // Image rows grow downward while world rows grow upward; the extent is the same numbers.
    return {std::clamp(marker.x + dx, imageRect.left, imageRect.right),
        std::clamp(marker.y + dy, imageRect.bottom, imageRect.top)};
}

} // namespace imageview
