#include "alignment/PairSearch.h"

#include "alignment/Beside.h"
#include "alignment/MergeFit.h"
#include "alignment/MergePairs.h"
#include "alignment/PatchRegistration.h"
#include "alignment/PhotoLayout.h"
#include "alignment/PhotoPyramid.h"
#include "alignment/PointMapping.h"
#include "platform/base/LogSink.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// SIFT points kept per reduced photo, strongest first: enough to cover a scene, few enough
// to match quickly. Under a strong change of viewpoint the strongest 2000 crowd where the
// photos look alike and leave the mapping of all matches several pixels off elsewhere.
constexpr int MaxFeatures = 4000;
// A match counts only when its nearest descriptor is clearly nearer than the second nearest.
constexpr float DistinctnessRatio = 0.75f;
constexpr size_t MinimumPoints = 8;
constexpr size_t MinimumMatches = 12;
// Matches that fit the mapping: fewer happen by chance between unrelated photos.
constexpr int MinimumInliers = 15;
constexpr double FitThreshold = 2.0; // reduced pixels
// The mapping may change the secondary's area by at most this factor either way.
constexpr double MaxAreaChange = 64.0;
// The fitting matches must cover at least this share of the primary photo.
constexpr double MinimumSpread = 0.01;
// Full-resolution placements tried at most, so a scene of flat texture cannot keep it busy.
constexpr int MaxPlacements = 60;
// A placed pair further than this from the mapping of all placed pairs is a false match.
constexpr float MaxPairError = 1.0f; // secondary pixels

struct ReducedPhoto {
    cv::Mat grey;
    int factor = 1; // full-resolution pixels per reduced pixel along each side
};

// A whole factor lets the area reduction average exact blocks of pixels, fast; the last
// incomplete row and column of blocks are left out.
ReducedPhoto Reduce(const cv::Mat& photo, int longSide)
{
    ReducedPhoto reduced;
    reduced.factor = std::max(1, int(std::ceil(double(std::max(photo.cols, photo.rows)) / longSide)));
    if (reduced.factor == 1) {
        reduced.grey = photo::EightBitGrey(photo);
        return reduced;
    }
    const cv::Size size(photo.cols / reduced.factor, photo.rows / reduced.factor);
    cv::Mat small;
    cv::resize(photo(cv::Rect(0, 0, size.width * reduced.factor, size.height * reduced.factor)), small, size, 0.0,
               0.0, cv::INTER_AREA);
    reduced.grey = photo::EightBitGrey(small);
    return reduced;
}

// Pixel centres: reduced pixel 0 covers full pixels 0 to factor - 1.
cv::Point2f ToFullResolution(cv::Point2f reduced, int factor)
{
    const float scale = float(factor);
    return (reduced + cv::Point2f(0.5f, 0.5f)) * scale - cv::Point2f(0.5f, 0.5f);
}

struct Features {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

Features Detect(const cv::Mat& grey)
{
    Features features;
    cv::SIFT::create(MaxFeatures)->detectAndCompute(grey, cv::noArray(), features.points, features.descriptors);
    return features;
}

// Secondary point i matches primary point of the same index.
MarkerPairs MatchDistinct(const Features& primary, int primaryFactor, const Features& secondary, int secondaryFactor)
{
    std::vector<std::vector<cv::DMatch>> nearest;
    cv::BFMatcher(cv::NORM_L2).knnMatch(secondary.descriptors, primary.descriptors, nearest, 2);
    MarkerPairs matches;
    for (const std::vector<cv::DMatch>& candidates : nearest) {
        if (candidates.size() < 2 || candidates[0].distance >= DistinctnessRatio * candidates[1].distance)
            continue;
        const cv::DMatch& match = candidates[0];
        matches.primary.push_back(ToFullResolution(primary.points[size_t(match.trainIdx)].pt, primaryFactor));
        matches.secondary.push_back(ToFullResolution(secondary.points[size_t(match.queryIdx)].pt, secondaryFactor));
    }
    return matches;
}

float SquaredDistance(cv::Point2f a, cv::Point2f b)
{
    const cv::Point2f d = a - b;
    return d.dot(d);
}

MarkerPairs Select(const MarkerPairs& pairs, const std::vector<uchar>& keep)
{
    MarkerPairs selected;
    for (size_t i = 0; i < keep.size(); ++i) {
        if (keep[i]) {
            selected.primary.push_back(pairs.primary[i]);
            selected.secondary.push_back(pairs.secondary[i]);
        }
    }
    return selected;
}

double RootMeanSquareFit(const MarkerPairs& pairs, const cv::Mat& secondaryToPrimary)
{
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(pairs.secondary, mapped, secondaryToPrimary);
    double squares = 0.0;
    for (size_t i = 0; i < mapped.size(); ++i)
        squares += SquaredDistance(mapped[i], pairs.primary[i]);
    return std::sqrt(squares / double(std::max<size_t>(1, mapped.size())));
}

double SignedArea(const std::vector<cv::Point2f>& polygon)
{
    double twice = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point2f& a = polygon[i];
        const cv::Point2f& b = polygon[(i + 1) % polygon.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice / 2.0;
}

// A mapping is usable when it keeps the secondary photo's outline a convex quadrilateral
// the same way round, of a plausible size, and when the matches it rests on are spread out.
bool IsDegenerate(const cv::Mat& secondaryToPrimary, cv::Size secondarySize, const MarkerPairs& inliers,
                  cv::Size primarySize)
{
    const float right = float(secondarySize.width - 1);
    const float bottom = float(secondarySize.height - 1);
    const std::vector<cv::Point2f> outline{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    const cv::Matx33d mapping(secondaryToPrimary);
    for (const cv::Point2f& corner : outline) {
        if ((mapping * cv::Vec3d(corner.x, corner.y, 1.0))[2] <= 0.0)
            return true; // the corner maps behind the camera: the mapping folds the photo
    }
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(outline, mapped, secondaryToPrimary);
    if (!cv::isContourConvex(mapped))
        return true;
    const double area = SignedArea(mapped);
    const double original = SignedArea(outline);
    if (area / original < 1.0 / MaxAreaChange || area / original > MaxAreaChange)
        return true;
    std::vector<cv::Point2f> hull;
    cv::convexHull(inliers.primary, hull);
    return std::abs(SignedArea(hull)) < MinimumSpread * primarySize.area();
}

// The candidate farthest from every point taken so far; with nothing taken yet, the one
// farthest from the candidates' centre, so the spread starts at the rim.
size_t FarthestCandidate(const std::vector<cv::Point2f>& candidates, const std::vector<cv::Point2f>& taken)
{
    std::vector<cv::Point2f> from = taken;
    if (from.empty()) {
        cv::Point2f centre(0, 0);
        for (const cv::Point2f& candidate : candidates)
            centre += candidate;
        from.push_back(centre * (1.0f / float(candidates.size())));
    }
    size_t farthest = 0;
    float farthestDistance = -1.0f;
    for (size_t i = 0; i < candidates.size(); ++i) {
        float nearest = std::numeric_limits<float>::max();
        for (const cv::Point2f& point : from)
            nearest = std::min(nearest, SquaredDistance(candidates[i], point));
        if (nearest > farthestDistance) {
            farthestDistance = nearest;
            farthest = i;
        }
    }
    return farthest;
}

// How far a placed pair may lie from the mapping of all matches: a few times the distance at
// which the matches themselves fit it, never less than this.
constexpr double SmallestPlacementTolerance = 1.5; // primary pixels
constexpr double PlacementSpread = 3.0;

// The robust mapping of all matches, and how closely its matches fit it.
struct MatchMapping {
    cv::Matx33d secondaryToPrimary;
    double fit = 0.0; // root mean square distance of the fitting matches, primary pixels
};

// Whether the pair (primary, secondary) lies where `mapping` expects it.
bool FitsMapping(const MatchMapping& mapping, cv::Point2f primary, cv::Point2f secondary)
{
    const double tolerance = std::max(SmallestPlacementTolerance, PlacementSpread * mapping.fit);
    return cv::norm(MapPoint(mapping.secondaryToPrimary, secondary) - cv::Point2d(primary)) <= tolerance;
}

// Takes spread-out candidates one by one and places each on the pyramids, until `maxPairs`
// are placed or the tries run out. A placement the mapping of all matches does not expect
// there is a false peak and is not kept.
MarkerPairs PlaceSpreadPairs(const PhotoPyramid& primary, const PhotoPyramid& secondary, MarkerPairs candidates,
                             const MatchMapping& mapping, std::vector<cv::Point2f> taken, int maxPairs)
{
    MarkerPairs placed;
    for (int tries = 0; tries < MaxPlacements && int(placed.primary.size()) < maxPairs && !candidates.primary.empty();
         ++tries) {
        const size_t pick = FarthestCandidate(candidates.primary, taken);
        const cv::Point2f primaryPoint = candidates.primary[pick];
        const cv::Point2f guess = candidates.secondary[pick];
        candidates.primary.erase(candidates.primary.begin() + std::ptrdiff_t(pick));
        candidates.secondary.erase(candidates.secondary.begin() + std::ptrdiff_t(pick));
        const PatchMatch match = PlaceOnPyramid(primary, secondary, primaryPoint, guess, mapping.secondaryToPrimary);
        if (!match.secondary || !FitsMapping(mapping, primaryPoint, *match.secondary))
            continue;
        placed.primary.push_back(primaryPoint);
        placed.secondary.push_back(*match.secondary);
        taken.push_back(primaryPoint);
    }
    return placed;
}

// Mean distance, over primary points inside the outline of the pairs (sampled), between where
// the two mappings put the secondary's content there. Beyond the pairs an exact fit of a few of
// them may stray without any pair being wrong.
double MeanMappingDistance(const cv::Matx33d& a, const cv::Matx33d& b, const MarkerPairs& pairs)
{
    constexpr int Samples = 32; // along each side of the outline's bounds
    std::vector<cv::Point2f> outline;
    cv::convexHull(pairs.primary, outline);
    const cv::Rect bounds = cv::boundingRect(outline);
    const cv::Matx33d primaryToSecondary = b.inv();
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j <= Samples; ++j) {
        for (int i = 0; i <= Samples; ++i) {
            const cv::Point2f primary(float(bounds.x) + float(bounds.width) * float(i) / Samples,
                                      float(bounds.y) + float(bounds.height) * float(j) / Samples);
            if (cv::pointPolygonTest(outline, primary, false) < 0)
                continue;
            sum += cv::norm(MapPoint(a, MapPoint(primaryToSecondary, primary)) - cv::Point2d(primary));
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// Drops placed pairs that the mapping of all placed pairs does not carry within MaxPairError.
MarkerPairs DropFalsePairs(const MarkerPairs& placed)
{
    const cv::Mat secondaryToPrimary = EstimateMergeHomography(placed.primary, placed.secondary);
    if (secondaryToPrimary.empty())
        return {};
    std::vector<cv::Point2f> expected;
    cv::perspectiveTransform(placed.primary, expected, secondaryToPrimary.inv());
    std::vector<uchar> keep;
    for (size_t i = 0; i < expected.size(); ++i)
        keep.push_back(cv::norm(expected[i] - placed.secondary[i]) <= MaxPairError ? 1 : 0);
    return Select(placed, keep);
}

PairSearchResult Fail(PairSearchFailure failure)
{
    const std::string line =
        std::string("FindMarkerPairs() - ") + PairSearchFailureText(failure) + " - no pairs found";
    base::WriteLogLine(line.c_str(), LogError);
    return PairSearchResult{{}, failure};
}

} // namespace

const char* PairSearchFailureText(PairSearchFailure failure)
{
    switch (failure) {
    case PairSearchFailure::None: return "pairs found";
    case PairSearchFailure::TooFewPoints: return "a photo has too few distinctive points";
    case PairSearchFailure::TooFewMatches: return "too few points of one photo match points of the other";
    case PairSearchFailure::NoCommonMapping:
        return "the matching points agree on no common mapping, so the photos seem to show different scenes";
    case PairSearchFailure::DegenerateMapping:
        return "the only common mapping found folds, squashes or rests on a small spot of the photos";
    case PairSearchFailure::TooFewAccuratePairs: return "too few matching points could be placed accurately";
    case PairSearchFailure::PlacedPairsDisagree:
        return "the points placed accurately disagree with the mapping of all matching points";
    }
    return "";
}

PairSearchResult FindMarkerPairs(const cv::Mat& primary, const cv::Mat& secondary,
                                 const std::vector<cv::Point2f>& existingPrimary, const PairSearchOptions& options)
{
    // The secondary's copy and points are made beside the primary's.
    auto secondarySearch = alignment::Beside([&] {
        const ReducedPhoto reduced = Reduce(secondary, options.reducedLongSide);
        return std::make_pair(reduced.factor, Detect(reduced.grey));
    });
    const ReducedPhoto reducedPrimary = Reduce(primary, options.reducedLongSide);
    const Features primaryFeatures = Detect(reducedPrimary.grey);
    const auto [secondaryFactor, secondaryFeatures] = secondarySearch.get();
    if (primaryFeatures.points.size() < MinimumPoints || secondaryFeatures.points.size() < MinimumPoints)
        return Fail(PairSearchFailure::TooFewPoints);

    const MarkerPairs matches = MatchDistinct(primaryFeatures, reducedPrimary.factor, secondaryFeatures, secondaryFactor);
    if (matches.primary.size() < MinimumMatches)
        return Fail(PairSearchFailure::TooFewMatches);

    const int coarsest = std::max(reducedPrimary.factor, secondaryFactor);
    const double threshold = FitThreshold * coarsest;
    std::vector<uchar> fits;
    const cv::Mat secondaryToPrimary =
        cv::findHomography(matches.secondary, matches.primary, cv::USAC_MAGSAC, threshold, fits, 10000, 0.9999);
    if (secondaryToPrimary.empty() || cv::countNonZero(fits) < MinimumInliers)
        return Fail(PairSearchFailure::NoCommonMapping);
    const MarkerPairs inliers = Select(matches, fits);
    if (IsDegenerate(secondaryToPrimary, secondary.size(), inliers, primary.size()))
        return Fail(PairSearchFailure::DegenerateMapping);
    const MatchMapping mapping{cv::Matx33d(secondaryToPrimary), RootMeanSquareFit(inliers, secondaryToPrimary)};

    auto secondaryPyramid = alignment::Beside([&] { return PhotoPyramid(secondary, coarsest); });
    const PhotoPyramid primaryPyramid(primary, coarsest);
    const MarkerPairs placed = PlaceSpreadPairs(primaryPyramid, secondaryPyramid.get(), inliers, mapping,
                                                existingPrimary, options.maxPairs);
    MarkerPairs pairs = placed.primary.size() >= MergePairsNeeded ? DropFalsePairs(placed) : MarkerPairs{};
    if (pairs.primary.size() < MergePairsNeeded)
        return Fail(PairSearchFailure::TooFewAccuratePairs);
    // The pairs' mapping must agree with that of all matches, to within how closely the matches fit it.
    const cv::Matx33d pairMapping(EstimateMergeHomography(pairs.primary, pairs.secondary));
    if (MeanMappingDistance(pairMapping, mapping.secondaryToPrimary, pairs) >
        std::max(SmallestPlacementTolerance, mapping.fit))
        return Fail(PairSearchFailure::PlacedPairsDisagree);
    return PairSearchResult{std::move(pairs), PairSearchFailure::None};
}
