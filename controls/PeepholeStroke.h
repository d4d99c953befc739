#pragma once

#include <vector>

namespace fw {
class Archive;
}

// One straight segment of the peephole, in image pixels of the primary image: painted
// (reveals the secondary image) or erasing (restores the primary). A project file stores
// the fields in this order, 21 bytes a stroke.
struct PeepholeStroke {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float width = 0.0f; // line width in image pixels
    bool paint = true;

    bool operator==(const PeepholeStroke&) const = default;
};

// The 21-byte record: five floats, then the paint flag as one byte (1 or 0 when written;
// any non-zero byte reads as painting).
fw::Archive& operator<<(fw::Archive& archive, const PeepholeStroke& stroke);
fw::Archive& operator>>(fw::Archive& archive, PeepholeStroke& stroke);

// The stroke piece of a project: the count, then each stroke in drawing order.
void StoreStrokeList(fw::Archive& archive, const std::vector<PeepholeStroke>& strokes);
