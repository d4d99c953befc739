/*
 * Checks how a mask's size and a slider percentage become a blur box size, chaining the limit for
 * the mask into the box calculation.
 */
#include "compose/BlurSize.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace compose {
namespace {

TEST(BlurSizeTest, MaxBlurSizeIsAFifthOfTheLargerSide)
{
    EXPECT_EQ(MaxBlurSize(800, 1000), 200);
    EXPECT_EQ(MaxBlurSize(1000, 800), 200);
    EXPECT_EQ(MaxBlurSize(4000, 6000), 1200);
    EXPECT_EQ(MaxBlurSize(7, 14), 2); // remainder dropped
}

struct BoxCase {
    std::string name;
    int maskRows;
    int maskColumns;
    int percent;
    int box;
};

// Found by googletest through the argument's namespace, so a failure shows the case name instead
// of raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlurBoxSizeTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BlurBoxSizeTest, BoxForSliderPosition)
{
    const BoxCase& c = GetParam();
    // The percentage of the limit is truncated, but never below 1: 600 x 555 allows 120, 99% is
    // 118.8, so 118; 9 x 4 allows 1, half is 0.5, so 1.
    EXPECT_EQ(BlurBoxSize(c.percent, MaxBlurSize(c.maskRows, c.maskColumns)), c.box);
}

// Names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Sliders, BlurBoxSizeTest,
    testing::Values(BoxCase{"ShowResultHalf", 800, 1000, 50, 100},
                    BoxCase{"OnePercent", 800, 1000, 1, 2}, BoxCase{"Full", 800, 1000, 100, 200},
                    BoxCase{"ZeroKeepsTheEdgeHard", 800, 1000, 0, 1},
                    BoxCase{"OddSizeKept", 750, 100, 50, 75},
                    BoxCase{"FractionTruncated", 600, 555, 99, 118},
                    BoxCase{"TinyMaskFull", 9, 9, 100, 1}, BoxCase{"TinyMaskHalf", 9, 4, 50, 1},
                    BoxCase{"MaskOfFivePixels", 5, 1, 100, 1},
                    BoxCase{"EmptyMask", 0, 0, 100, 1}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace compose
