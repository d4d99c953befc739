#pragma once
// The masks and blends of the modes; ComposeResult picks one.

#include "compose/Compose.h"
#include "compose/MaskBlend.h"

namespace compose {

// `box` grown by `margin` on every side, cut to an image of `size`: the region a blend works in.
inline cv::Rect GrownWithin(const cv::Rect& box, int margin, cv::Size size)
{
    return cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
           & cv::Rect(cv::Point(0, 0), size);
}

// The peephole blurred by a `box` x `box` box (default border) and the blend through it,
// in strips of columns on every core: each strip blurs its columns, reading the peephole's
// columns around them, and blends them while they are warm. `tones`: as BlendRows takes them.
ComposedResult FeatherBlend(const ComposeInputs& inputs, int box, const SecondaryTones* tones);

// 255 inside the peephole from `edge` pixels off its edge on, falling linearly to the edge.
cv::Mat SoftEdgeMask(const cv::Mat& peephole, int edge);

// The blend through `mask` on every core. `tones`: as BlendRows takes them.
cv::Mat BlendThroughMask(const ComposeInputs& inputs, const cv::Mat& mask, const SecondaryTones* tones);

// Burt and Adelson's blend: the difference secondary - primary split into frequency bands,
// each band taken through the mask blurred to its scale, added to the primary. The depth
// keeps the coarsest band's blur inside the mask's widest part and within `edge`, so
// nothing of the primary inside a wide peephole comes back. Float pyramids over the
// mask's bounding box; outside it the primary stays as it is.
cv::Mat MultiBandBlend(const ComposeInputs& inputs, const cv::Mat& mask, int edge);
// The number of bands below the full resolution for a mask whose widest inscribed disc has
// radius `radius`.
int MultiBandDepth(double radius, int edge);

// Gradient-domain fusion: inside the peephole (its pixels of 128 and more) the secondary
// plus the smoothest correction field that meets primary - secondary at the peephole's
// edge, so the secondary's detail stays and a tone difference, even a local one, fades out
// across the whole peephole instead of showing as a step. Solved by multigrid over the
// peephole's bounding box; outside the peephole the primary stays as it is.
cv::Mat GradientBlend(const ComposeInputs& inputs);

// The peephole (its pixels of 128 and more) with its edge moved, within a band of `edge`
// pixels centred on where it was painted, onto the path where the two photos differ least
// (a minimum graph cut over the band), so that it goes around what moved between them
// instead of through it; 255 inside, 0 outside. Where the secondary holds no image data it
// stays outside.
cv::Mat SeamMask(const ComposeInputs& inputs, int edge);

} // namespace compose
