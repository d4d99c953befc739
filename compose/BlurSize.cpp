/*
 * Turns a mask's size and a slider percentage into a blur box side, rounding down at both steps.
 */
#include "compose/BlurSize.h"

#include <algorithm>

namespace compose {

int MaxBlurSize(int maskRows, int maskColumns)
{
    return std::max(maskRows, maskColumns) / 5;
}

int BlurBoxSize(int percent, int maxBlurSize)
{
    const int size =
        static_cast<int>(static_cast<float>(percent) / 100.0f * static_cast<float>(maxBlurSize));
    // 1 % of 60 truncates to 0.
    return std::max(size, 1);
}

} // namespace compose
