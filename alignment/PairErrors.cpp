// The placement of pairs the user already has, and how well the others bear out each of them
// under the mapping Merge computes.

#include "alignment/Beside.h"
#include "alignment/MergeFit.h"
#include "alignment/PairSearch.h"
#include "alignment/PatchRegistration.h"
#include "alignment/PhotoPyramid.h"

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <optional>

namespace {

// Hand-placed pairs are off by a pixel or two each. Through a few of them a homography can
// tilt the photo wildly, while a turn, a scale and a shift (fitted to the pairs within this
// distance of a consensus) give each small patch its shape reliably.
constexpr double HandPairTolerance = 6.0; // primary pixels

// A pair is placed on the photos and on grey copies down to a quarter of their size: where the
// photo's own pixels are too soft or too flat to match, the coarser copies still hold texture.
constexpr int RefineLevels = 4; // photo pixels per pixel of the coarsest copy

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
    std::optional<PhotoPyramid> primaryPyramid;
    std::optional<PhotoPyramid> secondaryPyramid;
    if (!secondaryToPrimary.empty()) {
        auto secondaryLevels = alignment::Beside([&] { return PhotoPyramid(secondary, RefineLevels); });
        primaryPyramid.emplace(primary, RefineLevels);
        secondaryPyramid.emplace(secondaryLevels.get());
    }
    for (size_t i = 0; i < pairs.secondary.size(); ++i) {
        const PatchMatch match = secondaryToPrimary.empty()
            ? PatchMatch{}
            : PlaceOnPyramid(*primaryPyramid, *secondaryPyramid, pairs.primary[i], pairs.secondary[i],
                             cv::Matx33d(secondaryToPrimary));
        if (match.secondary)
            refinement.secondary[i] = *match.secondary;
        else
            refinement.unmatched.push_back(int(i));
    }
    return refinement;
}

std::optional<PairErrors> MeasurePairErrors(const MarkerPairs& pairs)
{
    const MergeFit fit = FitMerge(pairs.primary, pairs.secondary);
    if (fit.secondaryToPrimary.empty())
        return std::nullopt;
    PairErrors errors;
    errors.errors = fit.leaveOneOut;
    double squares = 0.0;
    int checked = 0;
    for (size_t i = 0; i < fit.kept.size(); ++i) {
        errors.kept.push_back(fit.kept[i] != 0);
        const float error = fit.leaveOneOut[i];
        if (!fit.kept[i] || error < 0.0f)
            continue;
        squares += double(error) * error;
        ++checked;
    }
    errors.worstPair = fit.worstPair;
    if (checked > 0)
        errors.expectedMisalignment = float(std::sqrt(squares / checked));
    return errors;
}
