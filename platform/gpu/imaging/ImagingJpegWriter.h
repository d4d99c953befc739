#pragma once
// The JPEG codec of the imaging encoders: baseline JPEG at quality 95 with 2 x 2 chroma
// subsampling and the standard Huffman tables, the settings OpenCV's JPEG writer uses.
// Stripes of rows are compressed on the worker threads and joined by restart markers into
// one scan; the markers only reset the entropy coder, so the file decodes to exactly the
// pixels a single-threaded encoding gives.

#include <cstdio>

namespace cv {
class Mat;
}

namespace gpu {

// Writes `bgr` (8-bit blue, green, red) to `file`, open for writing at its start. False
// when the image is too large for JPEG, a write fails or memory runs out.
bool WriteJpeg(std::FILE* file, const cv::Mat& bgr);

} // namespace gpu
