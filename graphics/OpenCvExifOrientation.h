#pragma once
// The EXIF orientation as OpenCV's reader finds it, faults included, and the turn cv::imdecode
// then applies: for our decoders, which stand in for it.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>

constexpr unsigned NormalExifOrientation = 1;

// The orientation in IFD0 of `block`, which starts at the TIFF header; NormalExifOrientation
// when OpenCV finds none.
unsigned OpenCvExifOrientation(std::span<const std::uint8_t> block);

// OpenCV's turns for orientations 2 to 8; other values leave the image as decoded. Turns
// 5 to 8 allocate a second image.
cv::Mat OrientedAsOpenCv(cv::Mat image, unsigned orientation);
