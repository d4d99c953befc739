#pragma once
// Photograph-like 24-megapixel test images (and 100-megapixel ones for the peak memory), made
// here so the benchmarks need no files:
// smooth colour gradients with a fine texture over them, as a sensor's photo of a scene.
// The secondary photo is the primary's scene seen turned and shifted, so marker pairs
// taken from the known motion define a true alignment.

#include <opencv2/core.hpp>

#include <vector>

namespace bench {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;
inline const cv::Size PhotoSize{PhotoWidth, PhotoHeight};
// The other size the peak memory is measured at: 100 megapixels.
constexpr int LargePhotoWidth = 12000;
constexpr int LargePhotoHeight = 8400;

// 8-bit B, G, R, PhotoWidth x PhotoHeight; made once per process and kept.
const cv::Mat& PrimaryPhoto();
const cv::Mat& SecondaryPhoto();
// The same scene at any size and depth (CV_8U or CV_16U), made anew.
cv::Mat MakePrimaryPhoto(cv::Size size, int depth = CV_8U);
cv::Mat MakeSecondaryPhoto(const cv::Mat& primary);
// The same pixels (B, G, R or a 1-channel mask) as R, G, B, A samples, as a texture holds them.
cv::Mat ToRGBA(const cv::Mat& image);
// The two photos as the application holds them once decoded (R, G, B, A); made once.
const cv::Mat& HeldPrimaryPhoto();
const cv::Mat& HeldSecondaryPhoto();
// The primary's scene at 16 bits as a 16-bit photo is held (B, G, R, no alpha); made once.
const cv::Mat& HeldDeepPrimaryPhoto();

// Six spread points of the primary photo and where they lie on the secondary one.
std::vector<cv::Point2f> PrimaryPoints(cv::Size size = PhotoSize);
std::vector<cv::Point2f> SecondaryPoints(cv::Size size = PhotoSize);

// 8-bit, 1-channel mask of the primary's size: white where the secondary covers the primary
// after the merge, black in a band on the left, as the merge's validity mask.
cv::Mat ValidityMask();

// 8-bit, 1-channel mask of the primary's size: a painted ellipse of a tenth of the photo
// (2.4 megapixels, axes 3 : 2) at its centre.
cv::Mat TenthPeephole();

} // namespace bench
