#include "compose/Compose.h"

#include "compose/BlendModes.h"
#include "compose/BlurSize.h"
#include "compose/ToneMatch.h"

namespace compose {

namespace {

ComposedResult ComposeMatched(const ComposeInputs& inputs, const ResultRecipe& recipe, const SecondaryTones* tones);
ComposedResult ComposeToned(const ComposeInputs& inputs, const ResultRecipe& recipe, const ToneFit& fit);

} // namespace

ComposedResult ComposeResult(const ComposeInputs& inputs, const ResultRecipe& recipe)
{
    if (inputs.primary.empty())
        return {};
    // The blends read both photos as one type side by side: a mix would read past a row.
    CV_Assert(inputs.secondary.type() == inputs.primary.type() && inputs.secondary.size() == inputs.primary.size());
    CV_Assert(inputs.primary.depth() == CV_8U || inputs.primary.depth() == CV_16U);
    // The fit reads the pixels outside the peephole, where both photos show the same scene.
    const std::optional<ToneFit> fit = recipe.matchTones
        ? std::optional<ToneFit>(FitTones(inputs.primary, inputs.secondary, inputs.validity, inputs.peephole))
        : std::nullopt;
    ComposedResult result = fit ? ComposeToned(inputs, recipe, *fit) : ComposeMatched(inputs, recipe, nullptr);
    result.secondary = inputs.secondary;
    result.tones = fit;
    return result;
}

cv::Mat BlendedSecondary(const ComposedResult& result, const cv::Mat& validity)
{
    return result.tones ? ApplyTones(result.secondary, validity, *result.tones) : result.secondary;
}

namespace {

// Feather and Soft edge read the secondary only where they blend it, so they tone each run as
// they read it; the seam and the other modes read it all over and take a toned copy, given
// back once they are done.
ComposedResult ComposeToned(const ComposeInputs& inputs, const ResultRecipe& recipe, const ToneFit& fit)
{
    if (recipe.mode == BlendMode::Feather || (recipe.mode == BlendMode::SoftEdge && !recipe.seam)) {
        const ToneTables tables(fit, inputs.secondary.depth());
        const SecondaryTones tones{tables, inputs.validity};
        return ComposeMatched(inputs, recipe, &tones);
    }
    ComposeInputs matched = inputs;
    matched.secondary = ApplyTones(inputs.secondary, inputs.validity, fit);
    return ComposeMatched(matched, recipe, nullptr);
}

// The secondary's tones are those the blend is to use, or `tones` give them.
ComposedResult ComposeMatched(const ComposeInputs& inputs, const ResultRecipe& recipe, const SecondaryTones* tones)
{
    const int edge = EdgePixels(recipe, inputs.primary.size());
    switch (recipe.mode) {
    case BlendMode::Feather:
        break;
    case BlendMode::SoftEdge: {
        cv::Mat mask = SoftEdgeMask(recipe.seam ? SeamMask(inputs, edge) : inputs.peephole, edge);
        return {BlendThroughMask(inputs, mask, tones), mask};
    }
    case BlendMode::MultiBand: {
        cv::Mat mask = recipe.seam ? SeamMask(inputs, edge) : inputs.peephole;
        return {MultiBandBlend(inputs, mask, edge), mask};
    }
    case BlendMode::Gradient:
        return {GradientBlend(inputs), inputs.peephole};
    }
    const int box = BlurBoxSize(recipe.blurPercent, MaxBlurSize(inputs.peephole.rows, inputs.peephole.cols));
    return FeatherBlend(inputs, box, tones);
}

} // namespace

} // namespace compose
