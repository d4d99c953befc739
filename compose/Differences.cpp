#include "compose/Differences.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace compose {
namespace {

void DifferenceRow(const std::uint8_t* p, const std::uint8_t* s, const std::uint8_t* valid, std::uint8_t* out,
    int width, int channels)
{
    for (int x = 0; x < width; ++x, p += channels, s += channels, out += channels) {
        const bool inside = valid[x] != 0;
        for (int c = 0; c < 3; ++c)
            out[c] = inside ? std::uint8_t(std::min(255, DifferenceGain * std::abs(int(p[c]) - int(s[c])))) : 0;
        if (channels == 4)
            out[3] = 255;
    }
}

} // namespace

cv::Mat DifferenceImage(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    CV_Assert(primary.depth() == CV_8U && (primary.channels() == 3 || primary.channels() == 4));
    CV_Assert(secondary.size() == primary.size() && secondary.type() == primary.type());
    CV_Assert(validity.size() == primary.size() && validity.type() == CV_8UC1);
    cv::Mat difference(primary.size(), primary.type());
    const int channels = primary.channels();
    cv::parallel_for_(cv::Range(0, primary.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            DifferenceRow(primary.ptr<std::uint8_t>(y), secondary.ptr<std::uint8_t>(y), validity.ptr<std::uint8_t>(y),
                difference.ptr<std::uint8_t>(y), primary.cols, channels);
    });
    return difference;
}

} // namespace compose
