#pragma once

// The loupe of the marker controls: a square of client pixels showing the image pixels around a
// spot four times enlarged, beside the pointer, and the nudge of a marker by the arrow keys.

#include "controls/MarkerGeometry.h"
#include "controls/ViewGeometry.h"

namespace imageview {

inline constexpr int LoupeMagnification = 4;
// Image pixels across the loupe: an odd count, so one pixel sits at its centre.
inline constexpr int LoupeSourcePixels = 41;
inline constexpr float LoupeSide = float(LoupeMagnification * LoupeSourcePixels); // 164 client pixels
// Client pixels between the pointer and the loupe's nearest corner.
inline constexpr float LoupeGap = 24.0f;

// Where a loupe for the image spot (sx, sy) is drawn in a client area, with the pointer at
// `pointer`: up and to the left of the pointer, or on the other side of it where that runs past
// the client area's top or left edge.
struct LoupeLayout {
    int sourceLeft = 0; // image column and row of the loupe's top-left pixel; may lie off the image
    int sourceTop = 0;
    ClientPoint topLeft; // the loupe's square in client pixels, LoupeSide across
    ClientPoint spot;    // where (sx, sy) lies in the loupe, in client pixels
};

LoupeLayout PlaceLoupe(float sx, float sy, ClientPoint pointer);

// `marker` moved by (dx, dy) image pixels, kept within imageRect's pixel centres.
MarkerPosition NudgedMarker(MarkerPosition marker, float dx, float dy, const WorldRect& imageRect);

} // namespace imageview
