#pragma once

// Linked views: where a view of one photo puts the view of the other, so that both show the same
// part of the scene. A place is the image point at the view's centre and the zoom.

#include <array>
#include <cstdint>

namespace imageview {

struct ViewPlace {
    float x = 0.0f; // image pixels at the centre of the client area
    float y = 0.0f;
    double zoom = 1.0; // client pixels per image pixel
};

// A 3 x 3 homography, row by row, from the image pixels of one photo to those of the other.
using Mapping = std::array<double, 9>;

// Without a homography the same fractions of the width and height: what the markers' partners
// use (MarkerGeometry.h's FromRelative).
Mapping RelativeMapping(std::uint32_t fromWidth, std::uint32_t fromHeight, std::uint32_t toWidth,
    std::uint32_t toHeight);

// `from` carried through `mapping`: the centre mapped, the zoom divided by the mapping's local
// scale there (the square root of its Jacobian's determinant), so a scene detail keeps its size
// on screen. A mapping that sends the centre to infinity or folds it gives `from` unchanged.
ViewPlace MapViewPlace(const ViewPlace& from, const Mapping& mapping);

} // namespace imageview
