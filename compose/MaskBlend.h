#pragma once
// The per-pixel blend of two photos through a mask: primary x (255 - m) / 255 + secondary x
// m / 255, rounded, in every channel.

#include "compose/ToneMatch.h"

#include <opencv2/core/mat.hpp>

namespace compose {

// The tones a blend gives the secondary as it reads it: `tables` applied where `validity`
// (of the secondary's size, 8-bit, 1 channel) is nonzero, black elsewhere.
struct SecondaryTones {
    const ToneTables& tables;
    cv::Mat validity;
};

// Blends the rows [firstRow, endRow) of `primary` and `secondary` (8- or 16-bit, same layout
// and depth) through `mask` (8-bit, 1 channel) into `result` (allocated, same size and type);
// with `tones`, the secondary toned where the mask takes any of it.
void BlendRows(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask, cv::Mat& result, int firstRow,
               int endRow, const SecondaryTones* tones = nullptr);

} // namespace compose
