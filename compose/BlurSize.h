#pragma once

// Box sizes of the result's peephole blur, in pixels.

namespace compose {

// The blur of projects without result options, and of new ones.
inline constexpr int DefaultBlurPercent = 50;

// Box size that 100 % of the blur slider stands for: a fifth of the mask's larger side, in whole
// pixels (200 for a 1000 x 800 mask).
int MaxBlurSize(int maskRows, int maskColumns);

// Side of the square box for a slider position (0 to 100): percent / 100 x maxBlurSize in single
// precision, truncated, at least 1. Odd or even, the size is used as it is.
int BlurBoxSize(int percent, int maxBlurSize);

} // namespace compose
