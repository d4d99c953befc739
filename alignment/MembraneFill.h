#pragma once
// A smooth fill of a vector field where it is not known: the membrane (harmonic) surface
// that the known vectors hold up at the edges of each hole, as a stretched rubber sheet.

#include <opencv2/core/mat.hpp>

// Replaces the vectors of `field` (32-bit float, 2 channels) where `known` (8-bit, 1 channel,
// the field's size) is zero by the membrane that the vectors where it is non-zero span. The
// membrane is solved on a pyramid: each level starts from the coarser level's solution and
// relaxes it, so a hole of any size is filled in a few passes. With no known vector at all
// the field becomes zero.
void FillMembrane(cv::Mat& field, const cv::Mat& known);
