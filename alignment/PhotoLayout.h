#pragma once
// The two layouts of a colour photo: B, G, R, as OpenCV decodes and tests draw, and R, G, B,
// A with A opaque, the textures' order, in which the application keeps its 8-bit photos so
// that the controls' bitmaps share their pixels. Either has 8 or 16 bits a channel; the
// application keeps a 16-bit photo (a 16-bit PNG or TIFF) as B, G, R.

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

// `image`, a colour photo, written into `target`, an image of its size of another type: the
// samples widened or narrowed, the channels put in `target`'s layout.
inline void ConvertPhoto(const cv::Mat& image, cv::Mat& target)
{
    const double scale = DepthScale(image.depth(), target.depth());
    if (image.channels() == target.channels()) {
        image.convertTo(target, target.depth(), scale);
        return;
    }
    cv::Mat reordered;
    cv::cvtColor(image, reordered, target.channels() == 4 ? cv::COLOR_BGR2RGBA : cv::COLOR_RGBA2BGR);
    reordered.convertTo(target, target.depth(), scale);
}

// `image` as a photo of `type`: itself when it has that type, else a new converted image.
inline cv::Mat AsType(const cv::Mat& image, int type)
{
    if (image.type() == type)
        return image;
    cv::Mat converted(image.size(), type);
    ConvertPhoto(image, converted);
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
