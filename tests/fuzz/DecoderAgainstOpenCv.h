#pragma once
// The check of a libFuzzer target for a decoder of our own: every run must end with an image
// or nothing, never a crash, a hang or a leak, and an image must have exactly the pixels
// cv::imdecode gives (converted to R, G, B, A), whose result the decoder stands in for.

#include "graphics/ImageHeader.h"
#include "tests/support/DecoderFiles.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

namespace fuzz {

// As the application refuses what memory cannot hold before decoding, so that an input of a
// few bytes cannot ask for gigabytes; a few megapixels still reach every path.
constexpr std::uint64_t LargestPixels = 4'000'000;

inline bool ClaimsTooMuch(std::span<const std::uint8_t> file)
{
    const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(file);
    return !size || size->width > LargestPixels || size->height > LargestPixels
        || size->width * size->height > LargestPixels;
}

// Aborts when `decode` gives an image whose pixels (or depth) differ from those of OpenCV's
// decode with `openCvFlags`.
inline int CheckAgainstOpenCv(std::span<const std::uint8_t> file, cv::Mat (*decode)(std::span<const std::uint8_t>),
                              int openCvFlags = cv::IMREAD_COLOR)
{
    if (ClaimsTooMuch(file))
        return 0;
    const cv::Mat decoded = decode(file);
    if (decoded.empty())
        return 0;
    const cv::Mat expected = decoderfiles::DecodedByOpenCv(file, openCvFlags);
    if (expected.size() != decoded.size() || expected.type() != decoded.type()
        || cv::norm(decoded, expected, cv::NORM_INF) != 0) {
        std::fprintf(stderr, "the decoder's %d x %d pixels of depth %d differ from OpenCV's %d x %d of depth %d\n",
                     decoded.cols, decoded.rows, decoded.depth(), expected.cols, expected.rows, expected.depth());
        std::abort();
    }
    return 0;
}

} // namespace fuzz
