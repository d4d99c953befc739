#include "compose/BlendModes.h"

#include "compose/MaskBlend.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <optional>

namespace compose {

namespace {

// Strips start on multiples of this many columns: OpenCV's box filter computes most columns of a
// row in vector lanes and the few left at its end on their own, so each column is computed as
// in one blur of the whole peephole; and a strip's pixels start on a cache line.
constexpr int StripAlignment = 64;

// The columns [first, end) of strip `strip` of `strips` over `cols` columns.
cv::Range StripColumns(int cols, int strip, int strips)
{
    const int units = (cols + StripAlignment - 1) / StripAlignment;
    const auto edge = [&](int index) {
        return std::min(cols, int(std::int64_t(units) * index / strips) * StripAlignment);
    };
    return {edge(strip), edge(strip + 1)};
}

// A strip's blur sums the box's width of columns beyond its own in every row, so strips are
// kept at least half the box wide, at most one a core.
int StripCount(int cols, int box)
{
    const int widest = (cols + StripAlignment - 1) / StripAlignment;
    return std::clamp(cols / std::max(1, box / 2), 1, std::clamp(cv::getNumThreads(), 1, widest));
}

} // namespace

ComposedResult FeatherBlend(const ComposeInputs& inputs, int box, const SecondaryTones* tones)
{
    ComposedResult result{cv::Mat(inputs.primary.size(), inputs.primary.type()),
                          cv::Mat(inputs.peephole.size(), CV_8UC1)};
    const int cols = inputs.primary.cols;
    const int strips = StripCount(cols, box);
    // Strips of columns rather than bands of rows: the blur keeps the box's height of row sums
    // of its image's width, which for bands would be that many for each core at once (14 MB
    // each at box 600 on 24 megapixels), for strips that many for the photo's width in all.
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
        for (int strip = range.start; strip < range.end; ++strip) {
            const cv::Range columns = StripColumns(cols, strip, strips);
            if (columns.empty())
                continue;
            // Without BORDER_ISOLATED a strip's blur reads the columns around it from the whole
            // peephole, so the strips meet without a seam.
            cv::Mat mask = result.mask.colRange(columns);
            cv::blur(inputs.peephole.colRange(columns), mask, cv::Size(box, box), cv::Point(-1, -1),
                     cv::BORDER_DEFAULT);
            cv::Mat image = result.image.colRange(columns);
            const std::optional<SecondaryTones> stripTones = tones
                ? std::optional<SecondaryTones>(SecondaryTones{tones->tables, tones->validity.colRange(columns)})
                : std::nullopt;
            BlendRows(inputs.primary.colRange(columns), inputs.secondary.colRange(columns), mask, image, 0,
                      image.rows, stripTones ? &*stripTones : nullptr);
        }
    });
    return result;
}

cv::Mat BlendThroughMask(const ComposeInputs& inputs, const cv::Mat& mask, const SecondaryTones* tones)
{
    cv::Mat image(inputs.primary.size(), inputs.primary.type());
    cv::parallel_for_(cv::Range(0, inputs.primary.rows), [&](const cv::Range& range) {
        BlendRows(inputs.primary, inputs.secondary, mask, image, range.start, range.end, tones);
    });
    return image;
}

} // namespace compose
