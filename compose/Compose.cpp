#include "compose/Compose.h"

#include "compose/BlendModes.h"
#include "compose/BlurSize.h"

namespace compose {

ComposedResult ComposeResult(const ComposeInputs& inputs, const ResultRecipe& recipe)
{
    if (inputs.primary.empty())
        return {};
    const int edge = EdgePixels(recipe, inputs.primary.size());
    switch (recipe.mode) {
    case BlendMode::Feather:
        break;
    case BlendMode::SoftEdge: {
        cv::Mat mask = SoftEdgeMask(inputs.peephole, edge);
        return {BlendThroughMask(inputs, mask), mask};
    }
    case BlendMode::MultiBand:
    case BlendMode::Gradient:
        return {MultiBandBlend(inputs, inputs.peephole, edge), inputs.peephole};
    }
    const int box = BlurBoxSize(recipe.blurPercent, MaxBlurSize(inputs.peephole.rows, inputs.peephole.cols));
    return FeatherBlend(inputs, box);
}

} // namespace compose
