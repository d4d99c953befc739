/*
 * Gives a warp the colour for its outside and afterwards turns that colour back into black and a
 * validity mask. Both steps find blue through photo::BlueChannel and take the full sample value
 * from the depth, so they agree for both layouts at 8 and 16 bits. Change them together, or border
 * pixels will pass as valid.
 */
#include "alignment/WarpBorder.h"

#include "alignment/PhotoLayout.h"

#include <atomic>
#include <limits>

namespace {

// The pass of MarkValidPixels for samples of type `Sample`.
template <typename Sample>
std::size_t MarkValid(cv::Mat& warped, cv::Mat& mask)
{
    constexpr Sample Full = std::numeric_limits<Sample>::max();
    const int channels = warped.channels();
    const int blue = photo::BlueChannel(warped);
    // Blue is channel 0 or 2, so red is 2 or 0; green is 1 in both layouts.
    const int red = 2 - blue;
    std::atomic<std::size_t> validPixels{0};
    cv::parallel_for_(cv::Range(0, warped.rows), [&](const cv::Range& rows) {
        std::size_t valid = 0;
        for (int y = rows.start; y < rows.end; ++y) {
            Sample* pixel = warped.ptr<Sample>(y);
            uchar* maskPixel = mask.ptr<uchar>(y);
            Sample* const rowEnd = pixel + static_cast<size_t>(warped.cols) * channels;
            for (; pixel != rowEnd; pixel += channels, ++maskPixel) {
                const bool outside = pixel[blue] == Full && pixel[1] == 0 && pixel[red] == 0;
                if (outside)
                    pixel[blue] = 0; // green and red are 0 already, alpha stays opaque
                *maskPixel = outside ? 0 : 255;
                valid += outside ? 0 : 1;
            }
        }
        // Each band counts on its own and adds once, so the threads rarely meet at the atomic.
        validPixels += valid;
    });
    return validPixels;
}

} // namespace

cv::Scalar WarpBorderColour(const cv::Mat& photo)
{
    const double full = photo.depth() == CV_16U ? 65535.0 : 255.0;
    cv::Scalar blue(0.0, 0.0, 0.0, full);
    blue[photo::BlueChannel(photo)] = full;
    return blue;
}

std::size_t MarkValidPixels(cv::Mat& warped, cv::Mat& mask)
{
    return warped.depth() == CV_16U ? MarkValid<ushort>(warped, mask) : MarkValid<uchar>(warped, mask);
}
