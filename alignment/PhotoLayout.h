#pragma once
// The two layouts of an 8-bit colour photo: B, G, R, as OpenCV decodes and tests draw, and
// R, G, B, A with A = 255, the textures' order, in which the application keeps its photos so
// that the controls' bitmaps share their pixels.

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

} // namespace photo
