#include "alignment/MergeFit.h"

#include "alignment/MergePairs.h"
#include "alignment/PointMapping.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Through fewer pairs a robust estimate cannot tell a wrong pair from a good one far from the
// rest: least median of squares, for one, always ends as the exact fit of four of them and
// leaves the click errors of those whole in the result. Below it every pair counts.
constexpr std::size_t RobustFitPairs = 8;

// A pair is left out when its standardised leave-one-out error exceeds this many times the
// median of the others (for click errors of a normal distribution, one good pair in several thousand
// does), and this floor: some three times a careful click.
constexpr double OutstandingError = 4.0;
constexpr double OutstandingFloor = 3.0; // primary pixels

// From this many pairs on, a consensus first sets aside the pairs plainly off: the pruning
// refits every pair for each pair it leaves out, about the cube of the count when many are
// wrong. Its threshold is far above a click error, so that only the pruning judges the close calls.
constexpr std::size_t ConsensusPairs = 24;
constexpr double ConsensusThreshold = 8.0; // primary pixels

// A triangle whose doubled area is this small against its longest side squared is flat:
// its corners lie on one line, up to rounding.
constexpr double FlatTriangle = 1e-6;

bool OnOneLine(cv::Point2d a, cv::Point2d b, cv::Point2d c)
{
    const cv::Point2d ab = b - a;
    const cv::Point2d ac = c - a;
    const cv::Point2d bc = c - b;
    const double longest = std::max({ab.dot(ab), ac.dot(ac), bc.dot(bc)});
    return std::abs(ab.cross(ac)) <= FlatTriangle * longest;
}

// Whether no three of the four points i, j, k, l lie on one line.
bool FourInGeneralPosition(const std::vector<cv::Point2f>& points, std::size_t i, std::size_t j, std::size_t k,
                           std::size_t l)
{
    const cv::Point2d a = points[i], b = points[j], c = points[k], d = points[l];
    return !OnOneLine(a, b, c) && !OnOneLine(a, b, d) && !OnOneLine(a, c, d) && !OnOneLine(b, c, d);
}

// A homography is fixed by four pairs with no three on one line in either photo. Pairs of
// real photos nearly always pass at the first four tried.
bool FixesAMapping(const std::vector<cv::Point2f>& primary, const std::vector<cv::Point2f>& secondary)
{
    const std::size_t n = primary.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k)
                for (std::size_t l = k + 1; l < n; ++l)
                    if (FourInGeneralPosition(primary, i, j, k, l) && FourInGeneralPosition(secondary, i, j, k, l))
                        return true;
    return false;
}

struct Pairs {
    const std::vector<cv::Point2f>& primary;
    const std::vector<cv::Point2f>& secondary;
};

// The least-squares homography of the pairs marked in `use` but `without`; empty when they
// fix none.
cv::Mat FitLeastSquares(const Pairs& pairs, const std::vector<uchar>& use, std::size_t without)
{
    std::vector<cv::Point2f> primary;
    std::vector<cv::Point2f> secondary;
    for (std::size_t i = 0; i < use.size(); ++i) {
        if (use[i] && i != without) {
            primary.push_back(pairs.primary[i]);
            secondary.push_back(pairs.secondary[i]);
        }
    }
    if (primary.size() < MergePairsNeeded || !FixesAMapping(primary, secondary))
        return cv::Mat();
    return cv::findHomography(secondary, primary, 0);
}

// Moves and scales points so that their centre is at 0 and their mean distance from it is 1,
// where the terms of a homography's derivatives are of one size.
cv::Matx33d Normalisation(const std::vector<cv::Point2f>& points)
{
    cv::Point2d centre(0, 0);
    for (const cv::Point2f& point : points)
        centre += cv::Point2d(point);
    centre *= 1.0 / double(points.size());
    double spread = 0.0;
    for (const cv::Point2f& point : points)
        spread += cv::norm(cv::Point2d(point) - centre);
    const double scale = spread > 0.0 ? double(points.size()) / spread : 1.0;
    return {scale, 0, -scale * centre.x, 0, scale, -scale * centre.y, 0, 0, 1};
}

// How a mapped point moves with the first eight entries of `mapping` (the ninth is 1).
cv::Matx<double, 2, 8> Derivative(const cv::Matx33d& mapping, cv::Point2d point)
{
    const double x = point.x, y = point.y;
    const double w = mapping(2, 0) * x + mapping(2, 1) * y + 1.0;
    const cv::Point2d mapped = MapPoint(mapping, point);
    return cv::Matx<double, 2, 8>(x, y, 1, 0, 0, 0, -mapped.x * x, -mapped.x * y, //
                                  0, 0, 0, x, y, 1, -mapped.y * x, -mapped.y * y) *
        (1.0 / w);
}

// Pair i's check against the fit of the other kept pairs.
struct PairCheck {
    float error = -1.0f; // secondary pixels; -1 without a fit of the others
    // Primary pixels, standardised: the error of a pair far from the others is divided by how
    // far a click error there is carried by a fit of the others, so that it reads as that of a
    // pair among them. A homography of few pairs carries it across the photo many times over.
    double standardised = 0.0;
};

// The standardised error `offset` (primary pixels) of the pair at `secondary` under
// `secondaryToPrimary`, fitted to the pairs at `others`. With click noise of one spread on
// every primary point, the offset's covariance is that spread times I + J M J^T: the point's
// own noise plus the fit's, M = (sum of Jj^T Jj)^-1 over the others, carried to the point by
// the derivative J there.
double Standardised(cv::Point2d offset, cv::Point2d secondary, const cv::Matx33d& secondaryToPrimary,
                    const std::vector<cv::Point2d>& others, const cv::Matx33d& normaliseSecondary,
                    const cv::Matx33d& normalisePrimary)
{
    cv::Matx33d normalised = normalisePrimary * secondaryToPrimary * normaliseSecondary.inv();
    normalised *= 1.0 / normalised(2, 2);
    cv::Matx<double, 8, 8> information = cv::Matx<double, 8, 8>::zeros();
    for (const cv::Point2d& other : others) {
        const cv::Matx<double, 2, 8> derivative = Derivative(normalised, MapPoint(normaliseSecondary, other));
        information += derivative.t() * derivative;
    }
    const cv::Matx<double, 2, 8> derivative = Derivative(normalised, MapPoint(normaliseSecondary, secondary));
    const cv::Matx22d spread =
        cv::Matx22d::eye() + derivative * information.inv(cv::DECOMP_SVD) * derivative.t();
    const cv::Vec2d e(offset.x, offset.y);
    return std::sqrt((e.t() * spread.inv() * e)(0));
}

// Each pair's check under the fit of the other kept pairs; a pair left out is checked
// against the fit of all kept ones.
std::vector<PairCheck> LeaveOneOut(const Pairs& pairs, const std::vector<uchar>& kept)
{
    const cv::Matx33d normaliseSecondary = Normalisation(pairs.secondary);
    const cv::Matx33d normalisePrimary = Normalisation(pairs.primary);
    const cv::Mat keptFit = FitLeastSquares(pairs, kept, kept.size());
    std::vector<PairCheck> checks;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const cv::Mat fit = kept[i] ? FitLeastSquares(pairs, kept, i) : keptFit;
        PairCheck check;
        if (!fit.empty()) {
            const cv::Matx33d secondaryToPrimary(fit);
            const cv::Point2d primary(pairs.primary[i]);
            const cv::Point2d secondary(pairs.secondary[i]);
            check.error = float(cv::norm(MapPoint(secondaryToPrimary.inv(), primary) - secondary));
            std::vector<cv::Point2d> others;
            for (std::size_t j = 0; j < kept.size(); ++j)
                if (kept[j] && j != i)
                    others.emplace_back(pairs.secondary[j]);
            check.standardised = Standardised(MapPoint(secondaryToPrimary, secondary) - primary, secondary,
                                              secondaryToPrimary, others, normaliseSecondary, normalisePrimary);
        }
        if (!std::isfinite(check.error) || !std::isfinite(check.standardised))
            check = PairCheck{};
        checks.push_back(check);
    }
    return checks;
}

// The kept pair of the largest standardised error, or kept.size() when none has a fit of the others.
std::size_t WorstPair(const std::vector<PairCheck>& checks, const std::vector<uchar>& kept)
{
    std::size_t worst = kept.size();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] && checks[i].error >= 0.0f &&
            (worst == kept.size() || checks[i].standardised > checks[worst].standardised))
            worst = i;
    }
    return worst;
}

// Whether `candidate`'s standardised error stands out from the median of the others', each
// checked without the candidate, whose error would otherwise spread into theirs.
bool StandsOut(const PairCheck& candidate, const std::vector<PairCheck>& othersChecks,
               const std::vector<uchar>& others)
{
    std::vector<double> errors;
    for (std::size_t i = 0; i < others.size(); ++i)
        if (others[i] && othersChecks[i].error >= 0.0f)
            errors.push_back(othersChecks[i].standardised);
    if (errors.empty())
        return false;
    const auto middle = errors.begin() + std::ptrdiff_t(errors.size() / 2);
    std::nth_element(errors.begin(), middle, errors.end());
    return candidate.standardised > std::max(OutstandingFloor, OutstandingError * *middle);
}

// The pairs a consensus of the others bears out within ConsensusThreshold; all pairs when it
// finds too few to prune from.
std::vector<uchar> Consensus(const Pairs& pairs)
{
    std::vector<uchar> agreeing;
    const cv::Mat mapping = cv::findHomography(pairs.secondary, pairs.primary, cv::RANSAC, ConsensusThreshold, agreeing);
    const auto agreed = std::size_t(std::count(agreeing.begin(), agreeing.end(), uchar(1)));
    if (mapping.empty() || agreed <= MergePairsNeeded)
        return std::vector<uchar>(pairs.primary.size(), 1);
    return agreeing;
}

std::vector<float> Errors(const std::vector<PairCheck>& checks)
{
    std::vector<float> errors;
    for (const PairCheck& check : checks)
        errors.push_back(check.error);
    return errors;
}

} // namespace

MergeFit FitMerge(const std::vector<cv::Point2f>& primaryPoints, const std::vector<cv::Point2f>& secondaryPoints)
{
    const std::size_t count = primaryPoints.size();
    if (secondaryPoints.size() != count || count < MergePairsNeeded)
        return {};
    const Pairs pairs{primaryPoints, secondaryPoints};
    MergeFit fit;
    fit.kept = count >= ConsensusPairs ? Consensus(pairs) : std::vector<uchar>(count, 1);
    fit.secondaryToPrimary = FitLeastSquares(pairs, fit.kept, count);
    if (fit.secondaryToPrimary.empty())
        return {};
    std::vector<PairCheck> checks = LeaveOneOut(pairs, fit.kept);
    // Each pair left out leaves at least four others to judge the next by.
    const auto keptAtFirst = std::size_t(std::count(fit.kept.begin(), fit.kept.end(), uchar(1)));
    for (std::size_t keptCount = keptAtFirst; count >= RobustFitPairs && keptCount > MergePairsNeeded + 1; --keptCount) {
        const std::size_t worst = WorstPair(checks, fit.kept);
        if (worst == count)
            break;
        std::vector<uchar> others = fit.kept;
        others[worst] = 0;
        std::vector<PairCheck> othersChecks = LeaveOneOut(pairs, others);
        if (!StandsOut(checks[worst], othersChecks, others))
            break;
        fit.kept = std::move(others);
        checks = std::move(othersChecks);
    }
    fit.secondaryToPrimary = FitLeastSquares(pairs, fit.kept, count);
    fit.leaveOneOut = Errors(checks);
    const std::size_t worst = WorstPair(checks, fit.kept);
    fit.worstPair = worst == count ? -1 : int(worst);
    return fit;
}

cv::Mat EstimateMergeHomography(const std::vector<cv::Point2f>& primaryPoints,
                                const std::vector<cv::Point2f>& secondaryPoints, cv::OutputArray kept)
{
    MergeFit fit = FitMerge(primaryPoints, secondaryPoints);
    if (!fit.secondaryToPrimary.empty() && kept.needed())
        cv::Mat(fit.kept).copyTo(kept);
    return fit.secondaryToPrimary;
}
