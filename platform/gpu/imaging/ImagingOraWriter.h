#pragma once
// The OpenRaster codec of the imaging encoders: a layered file that GIMP and Krita open, so
// a merge can be refined there. A zip whose first entry is the stored "mimetype", then
// stack.xml, one PNG per layer, the thumbnail and the merged image.

#include <opencv2/core/mat.hpp>

#include <cstdio>

namespace gpu {

// The layers of an OpenRaster result, all of one size and depth, the images B, G, R or
// R, G, B, A (alpha left out) of 8 or 16 bits a sample; 16-bit images give 16-bit layers.
struct OpenRasterLayers {
    cv::Mat primary;        // the bottom layer, opaque
    cv::Mat secondary;      // above it: the aligned secondary photo
    cv::Mat secondaryAlpha; // 8-bit, 1 channel: where the secondary shows, as in the result
};

// Writes `layers` with `merged` (the result they make, B, G, R of their size and depth) as the
// file's merged image and, scaled to fit 256 pixels at 8 bits, its thumbnail. False when a write fails,
// memory runs out, the sizes differ or the file would pass 4 GiB.
bool WriteOpenRaster(std::FILE* file, const cv::Mat& merged, const OpenRasterLayers& layers);

} // namespace gpu
