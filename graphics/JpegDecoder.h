#pragma once
// JPEG photos decoded by libjpeg straight to R, G, B, A, in one pass and without OpenCV's
// image codecs, with exactly the pixels cv::imdecode(IMREAD_COLOR) and a conversion from
// B, G, R to R, G, B, A give: the same libjpeg settings, the same EXIF orientation, and the
// same rows for a file cut short.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>

// The photo in `file` as R, G, B, A (CV_8UC4, alpha 255) when it is a JPEG this decoder
// handles; empty otherwise (not a JPEG, 4 components, a file libjpeg gives up on, or one cut
// short before its first row), and the caller then decodes with OpenCV's codecs. The caller
// bounds the size the header claims: this allocates the image, and a second one to turn it.
cv::Mat DecodeJpegToRGBA(std::span<const std::uint8_t> file);
