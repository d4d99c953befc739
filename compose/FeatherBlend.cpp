#include "compose/BlendModes.h"

#include "compose/MaskBlend.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace compose {

namespace {

// A band blurs the box's height of rows beyond its own: bands of at least half the box keep
// that overhead within twice the band's own rows, which every core sharing the work repays
// (on 24 megapixels, box 600: 109 ms against 130 ms for bands of twice the box).
int BandCount(int rows, int box)
{
    return std::clamp(rows / std::max(1, box / 2), 1, std::max(1, cv::getNumThreads()));
}

} // namespace

ComposedResult FeatherBlend(const ComposeInputs& inputs, int box)
{
    ComposedResult result{cv::Mat(inputs.primary.size(), inputs.primary.type()),
                          cv::Mat(inputs.peephole.size(), CV_8UC1)};
    const int rows = inputs.primary.rows;
    const int bands = BandCount(rows, box);
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int first = int(std::int64_t(rows) * band / bands);
            const int end = int(std::int64_t(rows) * (band + 1) / bands);
            // Without BORDER_ISOLATED a band's blur reads the rows around it from the whole
            // peephole, so the bands meet without a seam.
            cv::Mat bandMask = result.mask.rowRange(first, end);
            cv::blur(inputs.peephole.rowRange(first, end), bandMask, cv::Size(box, box), cv::Point(-1, -1),
                     cv::BORDER_DEFAULT);
            BlendRows(inputs.primary, inputs.secondary, result.mask, result.image, first, end);
        }
    });
    return result;
}

cv::Mat BlendThroughMask(const ComposeInputs& inputs, const cv::Mat& mask)
{
    cv::Mat image(inputs.primary.size(), inputs.primary.type());
    cv::parallel_for_(cv::Range(0, inputs.primary.rows), [&](const cv::Range& range) {
        BlendRows(inputs.primary, inputs.secondary, mask, image, range.start, range.end);
    });
    return image;
}

} // namespace compose
