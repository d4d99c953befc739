#pragma once
// Warps the secondary photograph onto the primary one from the user's marker pairs.

#include "alignment/MergeFit.h"

#include <opencv2/core.hpp>

#include <vector>

// Estimates the homography from secondary to primary points (pair i is element i
// of each list), warps `secondary` into the primary's frame and marks which pixels
// hold image data. All three results are the primary's size: the two images of the primary's
// type (PhotoLayout.h; a secondary of another depth is warped at its own, then widened or
// narrowed into the primary's layout), `validityMask` 8-bit, 1-channel. `primaryCopy` shares the
// primary's pixels (an image the caller replaces, never writes in place: a copy would cost
// a fifth of a session's memory); the other two are new images. `validityMask` is 255 where
// `alignedSecondary` holds image data and 0 elsewhere, where `alignedSecondary` is black.
//
// Returns false, logs why and leaves the three results empty when the point lists
// differ in length, hold fewer than 4 pairs, or no homography can be estimated, and when
// the homography cannot show the same scene: singular, mirroring or folding the secondary,
// scaling its area more than 10^4 times either way at a corner, or leaving less than 1 % of
// the primary covered.
//
// `homography`, when given, receives the homography the secondary was warped with (3 x 3,
// 64-bit, secondary to primary pixels), or is emptied on refusal.
bool AlignImages(const cv::Mat& primary, const cv::Mat& secondary,
                 const std::vector<cv::Point2f>& primaryPoints,
                 const std::vector<cv::Point2f>& secondaryPoints,
                 cv::Mat& primaryCopy, cv::Mat& alignedSecondary, cv::Mat& validityMask,
                 cv::Mat* homography = nullptr);
