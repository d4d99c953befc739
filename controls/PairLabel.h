#pragma once
// What a marker shows beside itself while the pairs define a mapping: its pair number and
// the pair's leave-one-out error, drawn as strokes of a small segment font in client pixels, so
// a label keeps its size at every zoom and needs no font.

#include <string>
#include <vector>

struct PairLabel {
    float error = 0.0f; // secondary pixels; negative when the other pairs cannot check the pair
    bool rejected = false; // the robust fit left the pair out: the marker is drawn crossed
};

namespace imageview {

// One straight stroke in client pixels; a stroke of no length is a dot.
struct LabelStroke {
    float x1, y1, x2, y2;
};

// "3: 0.4" for pair index 2 with an error of 0.4 pixels (one decimal); "3: –" (an en dash)
// for a negative error.
std::string PairLabelText(int index, float error);

// The strokes of `text` (digits, '.', ':', ' ' and the en dash; other characters are
// skipped) with the top-left corner of the first character at (left, top).
std::vector<LabelStroke> LabelStrokes(const std::string& text, float left, float top);

// The client pixels `text` covers from its left edge, and from its top.
float LabelWidth(const std::string& text);
float LabelHeight();

// The dark line drawn under each stroke, so that a label reads on any photo.
inline constexpr float LabelHaloWidth = 3.5f;

// The top-left corner of a label `width` wide beside a marker at (x, y): up and to the right of
// it, or to its left and below it where the label, halo included, would leave a client
// `clientWidth` x `clientHeight` large.
struct LabelPlace {
    float left;
    float top;
};
LabelPlace PlaceLabel(float x, float y, float width, int clientWidth, int clientHeight);

} // namespace imageview
