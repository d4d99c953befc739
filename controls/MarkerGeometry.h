#pragma once

// Marker hit test and the position of a marker's partner on the other image, in image pixels.

#include "controls/ViewGeometry.h"

namespace imageview {

// Half side of a marker's hit square in client pixels, the same at every zoom.
inline constexpr float MarkerHitHalfSide = 4.0f;

// A marker position in image pixels.
struct MarkerPosition {
    float x = 0.0f;
    float y = 0.0f;
};

// A position as fractions of its image's width and height.
struct RelativePosition {
    float x = 0.0f;
    float y = 0.0f;
};

// Whether the image point lies in the square of half side halfSide (image pixels) around the
// marker, bounds included.
bool InHitSquare(MarkerPosition marker, float pointX, float pointY, float halfSide);

// Index of the first marker whose hit square at this zoom contains the image point, so the lower
// index wins where markers overlap; -1 when none does. Any list of records with float x and y.
template <typename MarkerList>
int HitMarker(const MarkerList& markers, float pointX, float pointY, double zoom)
{
    const float halfSide = ClientToImageLength(MarkerHitHalfSide, zoom);
    int index = 0;
    for (const auto& marker : markers) {
        if (InHitSquare({marker.x, marker.y}, pointX, pointY, halfSide))
            return index;
        ++index;
    }
    return -1;
}

// Image pixels -> fractions of the image size (imageRect's right - left + 1 and top - bottom + 1);
// a side that is not greater than 0 gives 0.
RelativePosition ToRelative(MarkerPosition position, const WorldRect& imageRect);

// Fractions -> image pixels of an image of extent imageRect: where the partner's marker goes. A
// marker near the far edge of a larger image can land up to a pixel beyond a smaller image's last
// pixel centre; it is kept there.
MarkerPosition FromRelative(RelativePosition relative, const WorldRect& imageRect);

} // namespace imageview
