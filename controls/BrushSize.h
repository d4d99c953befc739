#pragma once

// The peephole brush's diameter, in client pixels: the same on screen at every zoom, stored in a
// stroke as that many image pixels at the zoom it was painted at.

namespace imageview {

inline constexpr float DefaultBrushSize = 50.0f;
inline constexpr float MinBrushSize = 4.0f;
inline constexpr float MaxBrushSize = 400.0f;
// The brush slider's positions, 0 (smallest) to this (largest).
inline constexpr int BrushSliderSteps = 100;

// Within MinBrushSize and MaxBrushSize; NaN becomes the default.
float ClampBrushSize(float size);
// One step up (25 % larger) or down (20 % smaller, so that a step down undoes a step up), within
// the limits.
float LargerBrush(float size);
float SmallerBrush(float size);

// The slider is logarithmic, as the steps are: each position is the same factor larger than the
// one before, so small brushes get as many positions as large ones.
float BrushSizeAtPosition(int position);
// The nearest position of `size`.
int BrushSliderPosition(float size);

} // namespace imageview
