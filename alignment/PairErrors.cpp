// The placement and the errors of pairs the user already has, under the mapping Merge computes.

#include "alignment/Alignment.h"
#include "alignment/PairSearch.h"
#include "alignment/PatchRegistration.h"

#include <opencv2/calib3d.hpp>

namespace {

// Hand-placed pairs are off by a pixel or two each. Through a few of them a homography can
// tilt the photo wildly, while a turn, a scale and a shift (fitted to the pairs within this
// distance of a consensus) give each small patch its shape reliably.
constexpr double HandPairTolerance = 6.0; // primary pixels

cv::Mat PatchShape(const MarkerPairs& pairs)
{
    if (pairs.primary.size() != pairs.secondary.size() || pairs.primary.size() < 4)
        return cv::Mat();
    const cv::Mat similarity =
        cv::estimateAffinePartial2D(pairs.secondary, pairs.primary, cv::noArray(), cv::RANSAC, HandPairTolerance);
    if (similarity.empty())
        return cv::Mat();
    cv::Mat shape = cv::Mat::eye(3, 3, CV_64F);
    similarity.copyTo(shape.rowRange(0, 2));
    return shape;
}

} // namespace

PairRefinement RefineMarkerPairs(const cv::Mat& primary, const cv::Mat& secondary, const MarkerPairs& pairs)
{
    PairRefinement refinement{pairs.secondary, {}};
    const cv::Mat secondaryToPrimary = PatchShape(pairs);
    for (size_t i = 0; i < pairs.secondary.size(); ++i) {
        const PatchMatch match = secondaryToPrimary.empty()
            ? PatchMatch{}
            : MatchPatch(primary, secondary, pairs.primary[i], pairs.secondary[i], cv::Matx33d(secondaryToPrimary));
        if (match.secondary)
            refinement.secondary[i] = *match.secondary;
        else
            refinement.unmatched.push_back(int(i));
    }
    return refinement;
}

std::optional<PairErrors> MeasurePairErrors(const MarkerPairs& pairs)
{
    std::vector<uchar> kept;
    const cv::Mat secondaryToPrimary = EstimateMergeHomography(pairs.primary, pairs.secondary, kept);
    if (secondaryToPrimary.empty() || std::abs(cv::determinant(secondaryToPrimary)) < 1e-12)
        return std::nullopt;
    std::vector<cv::Point2f> expected;
    cv::perspectiveTransform(pairs.primary, expected, secondaryToPrimary.inv());
    PairErrors errors;
    double keptSum = 0.0;
    int keptCount = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const float error = float(cv::norm(expected[i] - pairs.secondary[i]));
        errors.errors.push_back(error);
        errors.kept.push_back(kept[i] != 0);
        if (kept[i]) {
            keptSum += error;
            ++keptCount;
        }
    }
    errors.meanKeptError = keptCount > 0 ? float(keptSum / keptCount) : 0.0f;
    return errors;
}
