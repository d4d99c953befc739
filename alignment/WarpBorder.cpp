#include "alignment/WarpBorder.h"

#include "alignment/PhotoLayout.h"

#include <atomic>

cv::Scalar WarpBorderColour(const cv::Mat& photo)
{
    cv::Scalar blue(0.0, 0.0, 0.0, 255.0);
    blue[photo::BlueChannel(photo)] = 255.0;
    return blue;
}

std::size_t MarkValidPixels(cv::Mat& warped, cv::Mat& mask)
{
    const int channels = warped.channels();
    const int blue = photo::BlueChannel(warped);
    const int red = 2 - blue;
    std::atomic<std::size_t> validPixels{0};
    cv::parallel_for_(cv::Range(0, warped.rows), [&](const cv::Range& rows) {
        std::size_t valid = 0;
        for (int y = rows.start; y < rows.end; ++y) {
            uchar* pixel = warped.ptr<uchar>(y);
            uchar* maskPixel = mask.ptr<uchar>(y);
            uchar* const rowEnd = pixel + static_cast<size_t>(warped.cols) * channels;
            for (; pixel != rowEnd; pixel += channels, ++maskPixel) {
                const bool outside = pixel[blue] == 255 && pixel[1] == 0 && pixel[red] == 0;
                if (outside)
                    pixel[blue] = 0; // green and red are 0 already, alpha stays 255
                *maskPixel = outside ? 0 : 255;
                valid += outside ? 0 : 1;
            }
        }
        validPixels += valid;
    });
    return validPixels;
}

