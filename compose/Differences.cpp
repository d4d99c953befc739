#include "compose/Differences.h"

#include "compose/ToneMatch.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace compose {
namespace {

template <typename T>
void DifferenceRow(const T* p, const T* s, const std::uint8_t* valid, T* out, int width, int channels)
{
    constexpr int white = std::numeric_limits<T>::max();
    for (int x = 0; x < width; ++x, p += channels, s += channels, out += channels) {
        const bool inside = valid[x] != 0;
        for (int c = 0; c < 3; ++c)
            out[c] = inside ? T(std::min(white, DifferenceGain * std::abs(int(p[c]) - int(s[c])))) : T(0);
        if (channels == 4)
            out[3] = T(white);
    }
}

template <typename T>
void DifferenceRows(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, cv::Mat& difference)
{
    const int channels = primary.channels();
    cv::parallel_for_(cv::Range(0, primary.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            DifferenceRow(primary.ptr<T>(y), secondary.ptr<T>(y), validity.ptr<std::uint8_t>(y), difference.ptr<T>(y),
                primary.cols, channels);
    });
}

void CheckInputs(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    CV_Assert((primary.depth() == CV_8U || primary.depth() == CV_16U)
              && (primary.channels() == 3 || primary.channels() == 4));
    CV_Assert(secondary.size() == primary.size() && secondary.type() == primary.type());
    CV_Assert(validity.size() == primary.size() && validity.type() == CV_8UC1);
}

// The regions are found on copies of at most this many pixels along the long side: people and
// cars stay dozens of pixels large, and the search takes the same time at every photo size.
constexpr int WorkingLongSide = 800;
// A pixel differs when every nearby pixel of the other photo is this many levels off in its
// most different channel, and at least this many times the typical difference of the scene.
constexpr int LeastDifference = 28;
constexpr float NoiseFactor = 4.0f;
// A region smaller than this share of the working image is noise.
constexpr double LeastRegionShare = 0.0004;

// Photo -> the working copy: 8-bit, 3-channel, at most WorkingLongSide, smoothed against
// grain. The thresholds are in 8-bit levels; a 16-bit photo is brought to them once small.
cv::Mat WorkingCopy(const cv::Mat& photo, double scale)
{
    cv::Mat colour;
    if (photo.channels() == 4)
        cv::cvtColor(photo, colour, cv::COLOR_BGRA2BGR); // the order of the channels does not matter here
    else
        colour = photo;
    cv::Mat small;
    if (scale < 1.0)
        cv::resize(colour, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = colour.clone();
    if (small.depth() == CV_16U)
        small.convertTo(small, CV_8U, 255.0 / 65535.0);
    cv::GaussianBlur(small, small, cv::Size(5, 5), 1.2);
    return small;
}

// Per pixel, the most different channel of |a - b|.
cv::Mat ChannelMaxDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    cv::Mat largest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    return largest;
}

// The difference of `a` from the nearest match of `b` within a pixel of the working copy (two
// of a 24-megapixel photo's): what a small misalignment leaves is not a difference.
cv::Mat ShiftTolerantDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat least;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            cv::Mat shifted;
            const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
            cv::warpAffine(b, shifted, shift, b.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
            const cv::Mat difference = ChannelMaxDifference(a, shifted);
            least = least.empty() ? difference : cv::min(least, difference);
        }
    }
    return least;
}

// The threshold for this scene: LeastDifference, or more where the whole scene differs more
// (noise, a residual tone difference).
double SceneThreshold(const cv::Mat& difference, const cv::Mat& valid)
{
    int histogram[256] = {};
    int count = 0;
    for (int y = 0; y < difference.rows; ++y) {
        const uchar* d = difference.ptr<uchar>(y);
        const uchar* v = valid.ptr<uchar>(y);
        for (int x = 0; x < difference.cols; ++x) {
            if (v[x]) {
                ++histogram[d[x]];
                ++count;
            }
        }
    }
    int median = 0;
    for (int seen = 0; median < 255 && seen + histogram[median] <= count / 2; ++median)
        seen += histogram[median];
    return std::max(double(LeastDifference), double(NoiseFactor) * median);
}

// Drops regions smaller than `leastArea` pixels and fills the holes of those kept, so that a
// person whose coat matches the ground is covered whole.
cv::Mat KeepLargeRegions(const cv::Mat& mask, double leastArea)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat kept = cv::Mat::zeros(mask.size(), CV_8UC1);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (cv::contourArea(contours[i]) >= leastArea)
            cv::drawContours(kept, contours, int(i), cv::Scalar(255), cv::FILLED);
    }
    return kept;
}

} // namespace

cv::Mat FindDifferences(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    CheckInputs(primary, secondary, validity);
    const cv::Mat matched = MatchTones(primary, secondary, validity, cv::Mat());
    const double scale = std::min(1.0, double(WorkingLongSide) / std::max(primary.cols, primary.rows));
    const cv::Mat a = WorkingCopy(primary, scale);
    const cv::Mat b = WorkingCopy(matched, scale);
    cv::Mat valid;
    cv::resize(validity, valid, a.size(), 0, 0, cv::INTER_NEAREST);
    // The warp's border is soft for a pixel or two: no difference is found there.
    cv::erode(valid, valid, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

    // Both ways: a thin object that only one photo shows is far from every pixel of the other.
    const cv::Mat difference = cv::max(ShiftTolerantDifference(a, b), ShiftTolerantDifference(b, a));
    cv::Mat mask = (difference > SceneThreshold(difference, valid)) & valid;
    const cv::Mat small = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    const cv::Mat joining = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, small);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, joining);
    mask = KeepLargeRegions(mask, LeastRegionShare * double(mask.total()));
    // A margin for the soft edges of what moved (hair, motion blur, a shadow's rim).
    cv::dilate(mask, mask, joining);

    cv::Mat regions;
    cv::resize(mask, regions, primary.size(), 0, 0, cv::INTER_LINEAR);
    cv::threshold(regions, regions, 127, 255, cv::THRESH_BINARY);
    regions.setTo(0, validity == 0);
    return regions;
}

cv::Mat DifferenceImage(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    CheckInputs(primary, secondary, validity);
    cv::Mat difference(primary.size(), primary.type());
    if (primary.depth() == CV_16U)
        DifferenceRows<std::uint16_t>(primary, secondary, validity, difference);
    else
        DifferenceRows<std::uint8_t>(primary, secondary, validity, difference);
    return difference;
}

} // namespace compose
