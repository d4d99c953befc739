#pragma once
// How a warp into the primary's frame marks the pixels that hold no image data: the warp
// fills them with a border colour, and one pass turns that colour into black and an invalid
// pixel of the validity mask.

#include <opencv2/core.hpp>

#include <cstddef>

// Fills the warp's outside: full blue, opaque, for a photo of either layout and depth
// (PhotoLayout.h). A pixel of exactly this colour counts as outside, even one that came from
// the secondary image.
cv::Scalar WarpBorderColour(const cv::Mat& photo);

// One pass over `warped`: pixels of exactly the border colour become black and invalid (0) in
// `mask` (8-bit, 1 channel, the same size), every other pixel is valid (255). Bands of rows run
// in parallel. Returns the number of valid pixels.
std::size_t MarkValidPixels(cv::Mat& warped, cv::Mat& mask);
