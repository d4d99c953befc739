#pragma once
// The result as an image: the primary with the aligned secondary blended in through the
// peephole, as a recipe says. Show result computes it once; the composite control shows it,
// and Save result and `--export` encode the same pixels.

#include "compose/ResultRecipe.h"
#include "compose/ToneMatch.h"

#include <opencv2/core/mat.hpp>

#include <optional>

namespace compose {

// All of one size. The photos are B, G, R or R, G, B, A (opaque), 8 or 16 bits a channel,
// both of one layout and depth; the masks 8-bit, 1 channel. `peephole` is 255 where the result shows the
// secondary, 0 where it keeps the primary, and lies inside `validity` (nonzero where the
// aligned secondary holds image data).
struct ComposeInputs {
    cv::Mat primary;
    cv::Mat secondary;
    cv::Mat validity;
    cv::Mat peephole;
};

struct ComposedResult {
    cv::Mat image; // the photos' layout, depth and size
    // 8-bit, 1 channel: how much of the secondary each pixel shows (Feather, Soft edge), or
    // the edge a band blend follows (Multi-band: 255 inside).
    cv::Mat mask;
    // The aligned secondary of the inputs (shared) and, when the recipe matched tones, the fit
    // the blend applied to it: a blend tones what it reads, so no toned copy is kept.
    cv::Mat secondary;
    std::optional<ToneFit> tones;
};

// Composes new pixels; the inputs stay as they are. An empty primary gives an empty result.
ComposedResult ComposeResult(const ComposeInputs& inputs, const ResultRecipe& recipe);

// The secondary as `result` blended it, with its tones; `validity`: that of the inputs. A new
// image when the tones were matched, else the secondary itself.
cv::Mat BlendedSecondary(const ComposedResult& result, const cv::Mat& validity);

} // namespace compose
