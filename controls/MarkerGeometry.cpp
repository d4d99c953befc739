/*
 * Tests marker hits and turns positions into fractions of one image's size and back into pixels of
 * another's.
 */
#include "controls/MarkerGeometry.h"

namespace imageview {

namespace {

// Pixels along one side, rims included.
float ImageSide(float low, float high)
{
    // The rims are pixel centres, so 0 to 99 spans 100 pixels.
    return high - low + 1.0f;
}

float Fraction(float value, float side)
{
    return side > 0.0f ? value / side : 0.0f;
}

} // namespace

bool InHitSquare(MarkerPosition marker, float pointX, float pointY, float halfSide)
{
    return marker.x - halfSide <= pointX && pointX <= marker.x + halfSide &&
           marker.y - halfSide <= pointY && pointY <= marker.y + halfSide;
}

RelativePosition ToRelative(MarkerPosition position, const WorldRect& imageRect)
{
    return {Fraction(position.x, ImageSide(imageRect.left, imageRect.right)),
            Fraction(position.y, ImageSide(imageRect.bottom, imageRect.top))};
}

MarkerPosition FromRelative(RelativePosition relative, const WorldRect& imageRect)
{
    // Not clamped: x 199 of 200 columns becomes 99.5 of 100, past the last centre at 99.
    return {relative.x * ImageSide(imageRect.left, imageRect.right),
            relative.y * ImageSide(imageRect.bottom, imageRect.top)};
}

} // namespace imageview
