#pragma once
// The PNG codec of the imaging encoders: RGB (or RGBA) of 8 or 16 bits a sample, every row
// with the Sub filter and deflated at level 1 with run-length matching, the settings OpenCV's
// PNG writer uses.
// Stripes of rows are deflated on the worker threads, each into one IDAT chunk, and joined
// into a single zlib stream, so a 24-megapixel save keeps every core busy.

#include <cstdio>

namespace cv {
class Mat;
}

namespace gpu {

// Writes `image` (blue, green, red, or red, green, blue and an alpha left out; 8 or 16 bits a
// sample) to `file`, open for writing at its start, as an RGB PNG of the image's depth. False
// when a write fails or memory runs out.
bool WritePng(std::FILE* file, const cv::Mat& image);
// The same with `alpha` (8-bit, one channel, of the image's size) as the alpha of an RGBA PNG.
bool WritePngWithAlpha(std::FILE* file, const cv::Mat& image, const cv::Mat& alpha);

} // namespace gpu
