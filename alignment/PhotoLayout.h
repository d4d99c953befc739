#pragma once
// The two layouts of a colour photo: B, G, R, as OpenCV decodes and tests draw, and R, G, B,
// A with A opaque, the textures' order, in which the application keeps its photos so that the
// controls' bitmaps share their pixels. Either has 8 or 16 bits a channel (a 16-bit PNG or
// TIFF keeps its depth).

#include <opencv2/imgproc.hpp>

namespace photo {

// The conversion of a colour photo of either layout to one grey channel.
inline cv::ColorConversionCodes GreyConversion(const cv::Mat& colour)
{
    return colour.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_BGR2GRAY;
}

// Where blue is in a pixel of either layout.
inline int BlueChannel(const cv::Mat& colour)
{
    return colour.channels() == 4 ? 2 : 0;
}

// 16-bit samples per 8-bit sample: 65535 = 255 * 257, so widening is exact.
constexpr double WideningFactor = 257.0;

// The factor of convertTo from samples of depth `from` to `to` (CV_8U or CV_16U): widening
// (x 257) or narrowing (rounded to the nearest 8-bit level).
inline double DepthScale(int from, int to)
{
    return from == to ? 1.0 : to == CV_16U ? WideningFactor : 1.0 / WideningFactor;
}

// `image` at `depth`: itself when it has that depth already, else a new image.
inline cv::Mat AtDepth(const cv::Mat& image, int depth)
{
    if (image.depth() == depth)
        return image;
    cv::Mat converted;
    image.convertTo(converted, depth, DepthScale(image.depth(), depth));
    return converted;
}

// One grey channel of 8 bits of a colour photo of either layout and depth: what feature
// search, patch matching and optical flow work on.
inline cv::Mat EightBitGrey(const cv::Mat& colour)
{
    cv::Mat grey;
    cv::cvtColor(colour, grey, GreyConversion(colour));
    return AtDepth(grey, CV_8U);
}

} // namespace photo
