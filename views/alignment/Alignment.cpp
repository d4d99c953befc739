#include "views/alignment/Alignment.h"

#include "graphics/Global.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr size_t MinimumPairs = 4;

// Fills the warp's outside; a pixel of exactly this colour counts as outside, even
// one that came from the secondary image. In B, G, R order.
const cv::Scalar BorderColour(255.0, 0.0, 0.0, 255.0);

// One pass over `warped`: pixels of exactly the border colour become black and
// invalid in `mask`, every other pixel is valid. Bands of rows run in parallel.
void MarkValidPixels(cv::Mat& warped, cv::Mat& mask)
{
    cv::parallel_for_(cv::Range(0, warped.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uchar* pixel = warped.ptr<uchar>(y);
            uchar* maskPixel = mask.ptr<uchar>(y);
            uchar* const rowEnd = pixel + static_cast<size_t>(warped.cols) * 3;
            for (; pixel != rowEnd; pixel += 3, maskPixel += 3) {
                const bool outside = pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
                const uchar maskValue = outside ? 0 : 255;
                if (outside)
                    pixel[0] = 0; // green and red are 0 already
                maskPixel[0] = maskPixel[1] = maskPixel[2] = maskValue;
            }
        }
    });
}

bool Refuse(const char* message, cv::Mat& primaryCopy, cv::Mat& alignedSecondary, cv::Mat& validityMask)
{
    CGlobal::LogMessage(message, LogError);
    primaryCopy.release();
    alignedSecondary.release();
    validityMask.release();
    return false;
}

} // namespace

cv::Mat EstimateMergeHomography(const std::vector<cv::Point2f>& primaryPoints,
                                const std::vector<cv::Point2f>& secondaryPoints, cv::OutputArray kept)
{
    if (primaryPoints.size() != secondaryPoints.size() || primaryPoints.size() < MinimumPairs)
        return cv::Mat();
    // The threshold is unused by least median of squares; the inlier mask does not change the estimate.
    return cv::findHomography(secondaryPoints, primaryPoints, cv::LMEDS, 3.0, kept);
}

bool AlignImages(const cv::Mat& primary, const cv::Mat& secondary,
                 const std::vector<cv::Point2f>& primaryPoints,
                 const std::vector<cv::Point2f>& secondaryPoints,
                 cv::Mat& primaryCopy, cv::Mat& alignedSecondary, cv::Mat& validityMask)
{
    if (primaryPoints.size() != secondaryPoints.size())
        return Refuse("AlignImages() - the point lists differ in length - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);
    if (primaryPoints.size() < MinimumPairs)
        return Refuse("AlignImages() - fewer than 4 point pairs - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);

    const cv::Mat homography = EstimateMergeHomography(primaryPoints, secondaryPoints);
    if (homography.empty())
        return Refuse("AlignImages() - no homography could be estimated from the point pairs - images not aligned",
                      primaryCopy, alignedSecondary, validityMask);

    cv::Mat warped;
    cv::warpPerspective(secondary, warped, homography, primary.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        BorderColour);
    cv::Mat mask(warped.size(), CV_8UC3);
    MarkValidPixels(warped, mask);

    // warped and mask are new images, so only the primary needs copying.
    primaryCopy = primary.clone();
    alignedSecondary = warped;
    validityMask = mask;
    return true;
}
