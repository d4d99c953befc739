#include "compose/ResultRecipe.h"

#include <algorithm>
#include <array>

namespace compose {

namespace {

constexpr std::array<std::string_view, BlendModeCount> ModeNames{"feather", "soft", "multiband", "gradient"};

} // namespace

ResultRecipe NewProjectRecipe()
{
    ResultRecipe recipe;
    // On passers-by removed from a video's frames (tests/compose/PassersByTest.cpp) the soft
    // edge leaves no ghost and the smallest step at the edge (0.9 against 1.6 for Multi-band).
    recipe.mode = BlendMode::SoftEdge;
    recipe.matchTones = true;
    return recipe;
}

int EdgePixels(const ResultRecipe& recipe, cv::Size size)
{
    if (recipe.edge > 0)
        return recipe.edge;
    return std::max(1, (std::max(size.width, size.height) + 50) / 100);
}

std::string_view BlendModeName(BlendMode mode)
{
    return ModeNames[std::size_t(mode)];
}

std::optional<BlendMode> BlendModeFromName(std::string_view name)
{
    const auto found = std::find(ModeNames.begin(), ModeNames.end(), name);
    if (found == ModeNames.end())
        return std::nullopt;
    return BlendMode(found - ModeNames.begin());
}

std::optional<BlendMode> BlendModeFromByte(std::uint8_t value)
{
    if (value >= BlendModeCount)
        return std::nullopt;
    return BlendMode(value);
}

} // namespace compose
