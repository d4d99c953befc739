#pragma once
// Local alignment: the secondary made to follow the scene's depth, not only the one plane a
// homography aligns, so that near and far things both line up at the peephole's edge.

#include "alignment/DisplacementField.h"

#include <opencv2/core.hpp>

// The secondary warped into the primary's frame of `size` by `homography` (3 x 3, secondary
// to primary pixels) and then by `field`: pixel x of `aligned` shows the secondary at
// homography⁻¹(x + field(x)), interpolated once, as AlignImages warps. `aligned` and
// `validity` are new images with AlignImages' rules: 255 where `aligned` holds image data,
// 0 (and black) elsewhere. `aligned` has `type` (the primary's), converted as AlignImages does.
void WarpThroughField(const cv::Mat& secondary, const cv::Mat& homography, const DisplacementField& field,
                      cv::Size size, int type, cv::Mat& aligned, cv::Mat& validity);

// The photos as AlignImages left them, and the homography it warped with.
struct HomographyAlignment {
    cv::Mat primary;
    cv::Mat secondary; // as loaded, before the warp
    cv::Mat homography; // secondary to primary pixels
    cv::Mat alignedSecondary;
    cv::Mat validityMask;
};

// The secondary aligned locally: the displacement field between the primary and the
// homography's aligned secondary, estimated outside `peephole` (8-bit, 1 channel, the
// primary's size; empty for none) and filled smoothly under it, then one warp of the
// secondary through both. The results replace `aligned` and `validity`.
//
// Returns the failure, logs why and leaves `aligned` and `validity` as they were when too
// little of the photos overlaps outside the peephole or the flow finds no common scene: the
// homography's alignment is then the one to use.
DisplacementFailure AlignLocally(const HomographyAlignment& photos, const cv::Mat& peephole, cv::Mat& aligned,
                                 cv::Mat& validity);
