#pragma once
// One correspondence point on one image, in image pixels (x right, y down, (0, 0) at the
// centre of the top-left pixel). Marker i of the left and of the right image form pair i.

struct Marker {
    float x = 0.0f;
    float y = 0.0f;
    bool selected = false;
};
