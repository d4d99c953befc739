#include "compose/BlendModes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace compose {

namespace {

constexpr int DeepestBand = 10;

// The difference secondary - primary in float, 0 where the secondary holds no image data,
// so a coarse band never brings the warp's black border in.
cv::Mat Difference(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    cv::Mat difference;
    cv::subtract(secondary, primary, difference, cv::noArray(), CV_32F);
    difference.setTo(cv::Scalar::all(0), validity == 0);
    return difference;
}

// bands *= weight in every channel, `weight` float, 1 channel, of the same size.
void Weigh(cv::Mat& bands, const cv::Mat& weight)
{
    const int channels = bands.channels();
    cv::parallel_for_(cv::Range(0, bands.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            float* b = bands.ptr<float>(y);
            const float* w = weight.ptr<float>(y);
            for (int x = 0; x < bands.cols; ++x)
                for (int c = 0; c < channels; ++c)
                    b[x * channels + c] *= w[x];
        }
    });
}

// The blend of the difference's bands through the mask's Gaussian pyramid, collapsed.
cv::Mat BlendedDifference(const cv::Mat& difference, const cv::Mat& mask, int depth)
{
    std::vector<cv::Mat> detail(std::size_t(depth) + 1);
    std::vector<cv::Mat> weights(std::size_t(depth) + 1);
    detail[0] = difference;
    mask.convertTo(weights[0], CV_32F, 1.0 / 255.0);
    for (int level = 0; level < depth; ++level) {
        const std::size_t l = std::size_t(level);
        cv::pyrDown(detail[l], detail[l + 1]);
        cv::pyrDown(weights[l], weights[l + 1]);
        cv::Mat up;
        cv::pyrUp(detail[l + 1], up, detail[l].size());
        detail[l] -= up;
    }
    cv::Mat blended = detail.back();
    Weigh(blended, weights.back());
    for (int level = depth - 1; level >= 0; --level) {
        const std::size_t l = std::size_t(level);
        Weigh(detail[l], weights[l]);
        cv::Mat up;
        cv::pyrUp(blended, up, detail[l].size());
        blended = up + detail[l];
    }
    return blended;
}

} // namespace

int MultiBandDepth(double radius, int edge)
{
    // The coarsest band's blur reaches about twice its pixel size: that stays within half
    // the widest part of the mask, and within the edge.
    const double reach = std::min(radius / 2.0, double(std::max(1, edge)));
    if (reach < 2.0)
        return 0;
    return std::clamp(int(std::floor(std::log2(reach))), 0, DeepestBand);
}

cv::Mat MultiBandBlend(const ComposeInputs& inputs, const cv::Mat& mask, int edge)
{
    cv::Mat image = inputs.primary.clone();
    const cv::Rect painted = cv::boundingRect(mask);
    if (painted.empty())
        return image;
    cv::Mat distance;
    cv::Mat framed;
    cv::copyMakeBorder(mask(painted), framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::distanceTransform(framed, distance, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    double radius = 0.0;
    cv::minMaxLoc(distance, nullptr, &radius);
    const int depth = MultiBandDepth(radius, edge);

    // The bands reach about four times the coarsest pixel size beyond the mask; beyond that
    // every weight is 0 and the primary stays.
    const int margin = 4 << depth;
    const cv::Rect region = GrownWithin(painted, margin, mask.size());
    const cv::Mat difference =
        Difference(inputs.primary(region), inputs.secondary(region), inputs.validity(region));
    const cv::Mat blended = BlendedDifference(difference, mask(region), depth);
    cv::Mat target = image(region);
    cv::add(inputs.primary(region), blended, target, cv::noArray(), inputs.primary.depth());
    return image;
}

} // namespace compose
