#pragma once
// Where a plane-to-plane mapping (3 x 3, 64-bit) takes one point.

#include <opencv2/core.hpp>

inline cv::Point2d MapPoint(const cv::Matx33d &mapping, cv::Point2d point) {
  const cv::Vec3d mapped = mapping * cv::Vec3d(point.x, point.y, 1.0);
  return {mapped[0] / mapped[2], mapped[1] / mapped[2]};
}
