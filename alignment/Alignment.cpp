#include "alignment/Alignment.h"

#include "alignment/MergePairs.h"
#include "alignment/PhotoLayout.h"
#include "alignment/WarpBorder.h"

#include "platform/base/LogSink.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>

namespace {

// How far the warp may scale the secondary's area at any of its corners: a hundred times
// along each side either way. Beyond it the pairs nearly coincide on one image, and the
// result is a smear of a few pixels or a dot.
constexpr double LargestAreaScale = 1e4;

// Below this share of the primary's pixels the secondary adds nothing one could paint with.
constexpr double SmallestCoveredShare = 0.01;

// Why the homography cannot be a view of the same scene, or null. At a point (x, y) of the
// secondary, w = h31 x + h32 y + h33 is the projective depth and det(H) / w^3 the factor by
// which the warp scales area there; its sign tells whether the image is mirrored.
const char* ImplausibleWarp(const cv::Mat& homography, cv::Size secondary)
{
    const cv::Matx33d h(homography);
    const double determinant = cv::determinant(h);
    const double right = secondary.width - 1.0;
    const double bottom = secondary.height - 1.0;
    const std::array<cv::Point2d, 4> corners{
        cv::Point2d{0.0, 0.0}, cv::Point2d{right, 0.0}, cv::Point2d{0.0, bottom}, cv::Point2d{right, bottom}};
    int positiveDepths = 0;
    for (const cv::Point2d& corner : corners) {
        const double depth = h(2, 0) * corner.x + h(2, 1) * corner.y + h(2, 2);
        const double scale = determinant / (depth * depth * depth);
        if (!std::isfinite(scale) || depth == 0.0)
            return "AlignImages() - the marker pairs give a singular alignment - images not aligned";
        if (scale < 0.0)
            return "AlignImages() - the marker pairs mirror or fold the secondary image - images not aligned";
        if (scale > LargestAreaScale || scale < 1.0 / LargestAreaScale)
            return "AlignImages() - the marker pairs stretch or squeeze the secondary image more than a hundred "
                   "times - images not aligned";
        positiveDepths += depth > 0.0 ? 1 : 0;
    }
    // Corners on both sides of the horizon: the secondary would wrap through infinity.
    if (positiveDepths != 0 && positiveDepths != int(corners.size()))
        return "AlignImages() - the marker pairs mirror or fold the secondary image - images not aligned";
    return nullptr;
}

bool Refuse(const char* message, cv::Mat& primaryCopy, cv::Mat& alignedSecondary, cv::Mat& validityMask)
{
    base::WriteLogLine(message, LogError);
    primaryCopy.release();
    alignedSecondary.release();
    validityMask.release();
    return false;
}

} // namespace

bool AlignImages(const cv::Mat& primary, const cv::Mat& secondary,
                 const std::vector<cv::Point2f>& primaryPoints,
                 const std::vector<cv::Point2f>& secondaryPoints,
                 cv::Mat& primaryCopy, cv::Mat& alignedSecondary, cv::Mat& validityMask,
                 cv::Mat* homography)
{
    if (homography)
        homography->release();
    if (primaryPoints.size() != secondaryPoints.size())
        return Refuse("AlignImages() - the point lists differ in length - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);
    if (primaryPoints.size() < MergePairsNeeded)
        return Refuse("AlignImages() - fewer than 4 point pairs - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);

    const cv::Mat warp = EstimateMergeHomography(primaryPoints, secondaryPoints);
    if (warp.empty())
        return Refuse("AlignImages() - no homography could be estimated from the point pairs - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);

    if (const char* implausible = ImplausibleWarp(warp, secondary.size()))
        return Refuse(implausible, primaryCopy, alignedSecondary, validityMask);

    cv::Mat warped;
    cv::warpPerspective(secondary, warped, warp, primary.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        WarpBorderColour(secondary));
    cv::Mat mask(warped.size(), CV_8UC1);
    const std::size_t validPixels = MarkValidPixels(warped, mask);
    if (double(validPixels) < SmallestCoveredShare * double(primary.total()))
        return Refuse("AlignImages() - the aligned secondary image covers less than 1 % of the primary image - "
                      "images not aligned",
                      primaryCopy, alignedSecondary, validityMask);

    primaryCopy = primary;
    alignedSecondary = photo::AsType(warped, primary.type());
    validityMask = mask;
    if (homography)
        *homography = warp;
    return true;
}
