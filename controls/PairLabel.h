#pragma once
// What a marker shows beside itself while the pairs define a mapping: its pair number and
// the pair's error, drawn as strokes of a small segment font in client pixels, so a label
// keeps its size at every zoom and needs no font.

#include <string>
#include <vector>

struct PairLabel {
    float error = 0.0f; // secondary pixels
    bool rejected = false; // the robust fit left the pair out: the marker is drawn crossed
};

namespace imageview {

// One straight stroke in client pixels; a stroke of no length is a dot.
struct LabelStroke {
    float x1, y1, x2, y2;
};

// "3: 0.4" for pair index 2 with an error of 0.4 pixels (one decimal).
std::string PairLabelText(int index, float error);

// The strokes of `text` (digits, '.', ':' and ' '; other characters are skipped) with the
// top-left corner of the first character at (left, top).
std::vector<LabelStroke> LabelStrokes(const std::string& text, float left, float top);

} // namespace imageview
