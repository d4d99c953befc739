#include "compose/MaskBlend.h"

#include <cstdint>
#include <cstring>

namespace compose {

namespace {

// round(x / 255) for x from 0 to 255 x 255, without a division.
inline std::uint8_t DivideBy255(unsigned x)
{
    x += 128;
    return std::uint8_t((x + (x >> 8)) >> 8);
}

void BlendRow(const std::uint8_t* p, const std::uint8_t* s, const std::uint8_t* m, std::uint8_t* out, int width,
              int channels)
{
    int x = 0;
    while (x < width) {
        // Most of a result is the primary alone or the secondary alone: runs are copied.
        const std::uint8_t weight = m[x];
        int end = x + 1;
        if (weight == 0 || weight == 255) {
            while (end < width && m[end] == weight)
                ++end;
            const std::uint8_t* source = weight == 0 ? p : s;
            std::memcpy(out + x * channels, source + x * channels, std::size_t(end - x) * channels);
        } else {
            const unsigned w = weight;
            const unsigned keep = 255 - w;
            for (int c = x * channels; c < end * channels; ++c)
                out[c] = DivideBy255(p[c] * keep + s[c] * w);
        }
        x = end;
    }
}

} // namespace

void BlendRows(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask, cv::Mat& result, int firstRow,
               int endRow)
{
    const int channels = primary.channels();
    for (int y = firstRow; y < endRow; ++y)
        BlendRow(primary.ptr<std::uint8_t>(y), secondary.ptr<std::uint8_t>(y), mask.ptr<std::uint8_t>(y),
                 result.ptr<std::uint8_t>(y), primary.cols, channels);
}

} // namespace compose
