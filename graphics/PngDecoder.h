#pragma once
// PNG photos decoded by libpng straight to R, G, B, A, in one pass and without OpenCV's image
// codecs, with exactly the pixels cv::imdecode(IMREAD_COLOR) and a conversion from B, G, R to
// R, G, B, A give: the same libpng transforms (16 bits cut to their high byte, alpha dropped
// without compositing, palette and grey expanded to colour), the same EXIF orientation and the
// same failures.

#include "graphics/PhotoDepth.h"

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>

// The photo in `file` as R, G, B, A (CV_8UC4, alpha 255) when it is a PNG this decoder
// handles; empty otherwise (not a PNG, a file libpng gives up on anywhere up to its end chunk,
// or one with two EXIF chunks), and the caller then decodes with OpenCV's codecs. The caller
// bounds the size the header claims: this allocates the image, and a second one to turn it.
// With PhotoDepth::AsStored a 16-bit PNG keeps its 16 bits as B, G, R (CV_16UC3), as
// cv::imdecode(IMREAD_COLOR | IMREAD_ANYDEPTH) gives them.
cv::Mat DecodePngToRGBA(std::span<const std::uint8_t> file, PhotoDepth depth = PhotoDepth::EightBits);
