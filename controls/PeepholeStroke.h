#pragma once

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
