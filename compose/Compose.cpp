#include "compose/Compose.h"

#include "compose/BlendModes.h"
#include "compose/BlurSize.h"
#include "compose/ToneMatch.h"

namespace compose {

namespace {

ComposedResult ComposeMatched(const ComposeInputs& inputs, const ResultRecipe& recipe);

} // namespace

ComposedResult ComposeResult(const ComposeInputs& inputs, const ResultRecipe& recipe)
{
    if (inputs.primary.empty())
        return {};
    // The blends read both photos as one type side by side: a mix would read past a row.
    CV_Assert(inputs.secondary.type() == inputs.primary.type() && inputs.secondary.size() == inputs.primary.size());
    CV_Assert(inputs.primary.depth() == CV_8U || inputs.primary.depth() == CV_16U);
    ComposeInputs matched = inputs;
    // The fit reads the pixels outside the peephole, where both photos show the same scene.
    if (recipe.matchTones)
        matched.secondary = MatchTones(inputs.primary, inputs.secondary, inputs.validity, inputs.peephole);
    ComposedResult result = ComposeMatched(matched, recipe);
    result.secondary = matched.secondary;
    return result;
}

namespace {

// The secondary's tones are those the blend is to use.
ComposedResult ComposeMatched(const ComposeInputs& inputs, const ResultRecipe& recipe)
{
    const int edge = EdgePixels(recipe, inputs.primary.size());
    switch (recipe.mode) {
    case BlendMode::Feather:
        break;
    case BlendMode::SoftEdge: {
        cv::Mat mask = SoftEdgeMask(recipe.seam ? SeamMask(inputs, edge) : inputs.peephole, edge);
        return {BlendThroughMask(inputs, mask), mask};
    }
    case BlendMode::MultiBand: {
        cv::Mat mask = recipe.seam ? SeamMask(inputs, edge) : inputs.peephole;
        return {MultiBandBlend(inputs, mask, edge), mask};
    }
    case BlendMode::Gradient:
        return {GradientBlend(inputs), inputs.peephole};
    }
    const int box = BlurBoxSize(recipe.blurPercent, MaxBlurSize(inputs.peephole.rows, inputs.peephole.cols));
    return FeatherBlend(inputs, box);
}

} // namespace

} // namespace compose
