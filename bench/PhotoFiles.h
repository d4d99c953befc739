#pragma once
// OpenCV's imread and imwrite for the benchmarks, through the codec module the application
// loads them from: the benchmark process links no more than the application, so the sessions
// it runs as children measure the application's own footprint.

#include <opencv2/core/mat.hpp>

#include <string>

namespace bench {

// cv::imread(path, IMREAD_COLOR): the file read whole, then cv::imdecode. Empty on failure.
cv::Mat ReadPhoto(const std::string& path);
// cv::imwrite(path, photo) with OpenCV's defaults (JPEG at quality 95): cv::imencode by the
// name's extension, then the bytes written. False on failure.
bool WritePhoto(const std::string& path, const cv::Mat& photo);

} // namespace bench
