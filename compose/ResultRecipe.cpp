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
    // On passers-by removed from a video's frames (tests/compose/PassersByTest.cpp) Soft edge
    // and Multi-band both leave no ghost and 3.5 levels of error; Multi-band's step at the
    // edge is 0.1 ΔE smaller, within the frames' noise, for 3.7 times the time.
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
