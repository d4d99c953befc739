#pragma once
// The JPEG codec of the imaging encoders: baseline JPEG with the standard Huffman tables, at
// a quality of libjpeg's scale and with 2 x 2 chroma subsampling or none. Quality 95 with
// subsampling is what OpenCV's JPEG writer does.
// Stripes of rows are compressed on the worker threads and joined by restart markers into
// one scan; the markers only reset the entropy coder, so the file decodes to exactly the
// pixels a single-threaded encoding gives.

#include <cstdio>

namespace cv {
class Mat;
}

namespace gpu {

constexpr int MinJpegQuality = 1;
constexpr int MaxJpegQuality = 100;

struct JpegSettings {
    int quality = 95;        // libjpeg's, MinJpegQuality to MaxJpegQuality
    bool fullChroma = false; // 4:4:4: colour at every pixel; otherwise 4:2:0
};

// Writes `bgr` (8-bit blue, green, red) to `file`, open for writing at its start. False
// when the image is too large for JPEG, a write fails or memory runs out.
bool WriteJpeg(std::FILE* file, const cv::Mat& bgr, const JpegSettings& settings);

} // namespace gpu
