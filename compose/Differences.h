#pragma once
// Where the aligned photos differ: a view of the difference, to judge the alignment, and the
// regions where something moved between the two shots.

#include <opencv2/core/mat.hpp>

namespace compose {

// How much the difference view amplifies: a difference of 16 levels shows as 64.
inline constexpr int DifferenceGain = 4;

// A new image of the photos' size and type: per colour channel |primary - secondary| times
// DifferenceGain (saturated), opaque where the photos have an alpha channel, black where
// `validity` is 0. The photos are 8- or 16-bit of one layout and depth (3 or 4 channels);
// `validity` 8-bit, 1-channel.
cv::Mat DifferenceImage(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity);

// The regions where the aligned photos differ after tone matching: moving objects of either
// photo, not noise, grain or a misalignment of a pixel or two. A new 8-bit 1-channel mask of
// the primary's size, 255 inside a region, 0 elsewhere and where `validity` is 0. The photos
// are 8- or 16-bit of one layout and depth, 3 or 4 channels; the secondary aligned to the
// primary.
cv::Mat FindDifferences(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity);

} // namespace compose
