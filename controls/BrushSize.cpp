/*
 * Keeps brush sizes within the limits, steps them by fixed factors and converts between size and
 * slider position.
 */
#include "controls/BrushSize.h"

#include <algorithm>
#include <cmath>

namespace imageview {

float ClampBrushSize(float size)
{
    // Comparisons with NaN are false, so std::clamp would let it through.
    if (std::isnan(size))
        return DefaultBrushSize;
    return std::clamp(size, MinBrushSize, MaxBrushSize);
}

float LargerBrush(float size)
{
    return ClampBrushSize(size * 1.25f);
}

float SmallerBrush(float size)
{
    return ClampBrushSize(size * 0.8f);
}

float BrushSizeAtPosition(int position)
{
    const double share = double(std::clamp(position, 0, BrushSliderSteps)) / BrushSliderSteps;
    // Position 50 gives 4 * 100^0.5 = 40.
    return ClampBrushSize(float(MinBrushSize * std::pow(double(MaxBrushSize / MinBrushSize), share)));
}

int BrushSliderPosition(float size)
{
    // Size 50 gives log(12.5) / log(100) = 0.548, so position 55.
    const double share = std::log(double(ClampBrushSize(size) / MinBrushSize)) / std::log(double(MaxBrushSize / MinBrushSize));
    return int(std::lround(share * BrushSliderSteps));
}

} // namespace imageview
