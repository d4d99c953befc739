#include "alignment/PatchRegistration.h"

#include "alignment/PhotoLayout.h"
#include "alignment/PointMapping.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The primary patch is 31 x 31 pixels around its point.
constexpr int TemplateHalfSide = 15;
// After the first search, each step looks this far around the point it moved to, sampled
// afresh there, so the last peak sits near the centre where its fit is unbiased.
constexpr int StepSearchRadius = 2;
constexpr int MaxSteps = 5;
constexpr float ConvergedShift = 0.02f; // secondary pixels
constexpr float LastStepLimit = 0.25f;
// Normalised correlation of the primary patch with its match, -1 to 1.
constexpr double MinimumCorrelation = 0.75;
// Mean squared gradient along the weaker direction of the patch, in (grey levels per pixel)^2:
// below it the patch is flat or a single edge, whose position along the edge is unknown.
constexpr double MinimumStructure = 4.0;

cv::Matx33d Translation(double x, double y)
{
    return {1, 0, x, 0, 1, y, 0, 0, 1};
}

// Whether the square of `side` pixels mapped by `windowToImage` lies inside `image`.
bool WindowInside(const cv::Matx33d& windowToImage, int side, const cv::Mat& image)
{
    const double far = side - 1;
    for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(far, 0), cv::Point2d(0, far), cv::Point2d(far, far)}) {
        const cv::Vec3d mapped = windowToImage * cv::Vec3d(corner.x, corner.y, 1.0);
        if (mapped[2] <= 0.0)
            return false;
        const double x = mapped[0] / mapped[2];
        const double y = mapped[1] / mapped[2];
        if (!(x >= 0.0 && y >= 0.0 && x <= image.cols - 1 && y <= image.rows - 1))
            return false;
    }
    return true;
}

// A square of `side` grey pixels, 32-bit float, sampled from `image` (colour or grey) through
// `windowToImage`.
cv::Mat SampleGrey(const cv::Mat& image, const cv::Matx33d& windowToImage, int side)
{
    cv::Mat colour;
    cv::warpPerspective(image, colour, windowToImage, cv::Size(side, side), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REPLICATE);
    cv::Mat grey = colour;
    if (colour.channels() > 1)
        cv::cvtColor(colour, grey, photo::GreyConversion(colour));
    // On the 8-bit scale the structure and match thresholds are set for, at any depth.
    cv::Mat values;
    grey.convertTo(values, CV_32F, photo::DepthScale(grey.depth(), CV_8U));
    return values;
}

// The smaller eigenvalue of the patch's mean gradient tensor.
double WeakerStructure(const cv::Mat& patch)
{
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(patch, dx, CV_32F, 1, 0, 3, 1.0 / 8.0);
    cv::Sobel(patch, dy, CV_32F, 0, 1, 3, 1.0 / 8.0);
    const double xx = cv::mean(dx.mul(dx))[0];
    const double yy = cv::mean(dy.mul(dy))[0];
    const double xy = cv::mean(dx.mul(dy))[0];
    return (xx + yy) / 2.0 - std::sqrt((xx - yy) * (xx - yy) / 4.0 + xy * xy);
}

// The vertex of the parabola through three samples at -1, 0 and 1, within half a pixel.
float PeakOffset(float before, float peak, float after)
{
    const float curvature = before - 2.0f * peak + after;
    if (curvature >= 0.0f)
        return 0.0f;
    return std::clamp(0.5f * (before - after) / curvature, -0.5f, 0.5f);
}

struct Peak {
    cv::Point2f offset; // primary pixels from the patch centre
    double correlation = -1.0;
    bool onRim = false; // the best whole-pixel match is at the edge of the search area
};

Peak FindPeak(const cv::Mat& search, const cv::Mat& patch, int radius)
{
    cv::Mat scores;
    cv::matchTemplate(search, patch, scores, cv::TM_CCOEFF_NORMED);
    cv::Point best;
    Peak peak;
    cv::minMaxLoc(scores, nullptr, &peak.correlation, nullptr, &best);
    const int last = 2 * radius;
    peak.onRim = best.x == 0 || best.y == 0 || best.x == last || best.y == last;
    float dx = 0.0f;
    float dy = 0.0f;
    if (!peak.onRim) {
        const float centre = scores.at<float>(best);
        dx = PeakOffset(scores.at<float>(best.y, best.x - 1), centre, scores.at<float>(best.y, best.x + 1));
        dy = PeakOffset(scores.at<float>(best.y - 1, best.x), centre, scores.at<float>(best.y + 1, best.x));
    }
    peak.offset = cv::Point2f(float(best.x - radius) + dx, float(best.y - radius) + dy);
    return peak;
}

PatchMatch Mismatch(PatchMismatch why)
{
    return PatchMatch{std::nullopt, why};
}

} // namespace

PatchMatch MatchPatch(const cv::Mat& primary, const cv::Mat& secondary, cv::Point2f primaryPoint,
                      cv::Point2f secondaryGuess, const cv::Matx33d& secondaryToPrimary)
{
    constexpr int templateSide = 2 * TemplateHalfSide + 1;
    const cv::Point2d centre(primaryPoint);
    const cv::Matx33d templateToPrimary = Translation(centre.x - TemplateHalfSide, centre.y - TemplateHalfSide);
    if (!WindowInside(templateToPrimary, templateSide, primary))
        return Mismatch(PatchMismatch::OutsideOverlap);
    const cv::Mat patch = SampleGrey(primary, templateToPrimary, templateSide);
    if (WeakerStructure(patch) < MinimumStructure)
        return Mismatch(PatchMismatch::FlatTexture);

    const cv::Matx33d primaryToSecondary = secondaryToPrimary.inv();
    const cv::Point2d mappedCentre = MapPoint(primaryToSecondary, centre);
    cv::Point2d guess(secondaryGuess);
    int radius = PatchSearchRadius;
    for (int step = 0; step < MaxSteps; ++step) {
        // Primary offsets around the centre, seen in the secondary photo with the centre on the guess.
        const int reach = TemplateHalfSide + radius;
        const cv::Matx33d nearGuess = Translation(guess.x - mappedCentre.x, guess.y - mappedCentre.y) * primaryToSecondary;
        const cv::Matx33d searchToSecondary = nearGuess * Translation(centre.x - reach, centre.y - reach);
        const int searchSide = 2 * reach + 1;
        if (!WindowInside(searchToSecondary, searchSide, secondary))
            return Mismatch(PatchMismatch::OutsideOverlap);
        const Peak peak = FindPeak(SampleGrey(secondary, searchToSecondary, searchSide), patch, radius);
        if (peak.correlation < MinimumCorrelation)
            return Mismatch(PatchMismatch::NoMatch);
        if (peak.onRim && step == 0)
            return Mismatch(PatchMismatch::TooFarOff);
        guess = MapPoint(nearGuess, centre + cv::Point2d(peak.offset));
        if (cv::norm(guess - cv::Point2d(secondaryGuess)) > PatchSearchRadius)
            return Mismatch(PatchMismatch::TooFarOff);
        const float shift = float(cv::norm(peak.offset));
        if (shift < ConvergedShift || (step == MaxSteps - 1 && shift < LastStepLimit))
            return PatchMatch{cv::Point2f(guess), PatchMismatch::None};
        radius = StepSearchRadius;
    }
    return Mismatch(PatchMismatch::NoMatch);
}
