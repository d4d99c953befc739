#include "controls/BrushSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace imageview {
namespace {

struct StepCase {
    std::string name;
    float size;
    float larger;
    float smaller;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrushStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(BrushStepTest, GrowsByAQuarterAndShrinksByAFifthWithinTheLimits)
{
    const StepCase& c = GetParam();
    EXPECT_FLOAT_EQ(LargerBrush(c.size), c.larger);
    EXPECT_FLOAT_EQ(SmallerBrush(c.size), c.smaller);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrushStepTest,
    testing::Values(StepCase{"Default", 50.0f, 62.5f, 40.0f},
        StepCase{"NearTheTop", 350.0f, 400.0f, 280.0f},
        StepCase{"AtTheTop", 400.0f, 400.0f, 320.0f},
        StepCase{"NearTheBottom", 4.5f, 5.625f, 4.0f},
        StepCase{"AtTheBottom", 4.0f, 5.0f, 4.0f}),
    [](const auto& info) { return info.param.name; });

TEST(BrushSizeTest, AStepDownUndoesAStepUp)
{
    float size = 50.0f;
    for (int i = 0; i < 5; ++i)
        size = LargerBrush(size);
    for (int i = 0; i < 5; ++i)
        size = SmallerBrush(size);
    EXPECT_NEAR(size, 50.0f, 1e-3f);
}

TEST(BrushSizeTest, ClampKeepsSizesWithinTheLimitsAndNaNBecomesTheDefault)
{
    EXPECT_FLOAT_EQ(ClampBrushSize(1.0f), MinBrushSize);
    EXPECT_FLOAT_EQ(ClampBrushSize(1000.0f), MaxBrushSize);
    EXPECT_FLOAT_EQ(ClampBrushSize(std::nanf("")), DefaultBrushSize);
}

TEST(BrushSizeTest, SliderSpansTheLimitsLogarithmicallyAndFindsItsOwnPositionsBack)
{
    EXPECT_FLOAT_EQ(BrushSizeAtPosition(0), MinBrushSize);
    EXPECT_FLOAT_EQ(BrushSizeAtPosition(BrushSliderSteps), MaxBrushSize);
    EXPECT_NEAR(BrushSizeAtPosition(BrushSliderSteps / 2), 40.0f, 1e-3f); // the geometric middle of 4 and 400
    for (int position = 0; position <= BrushSliderSteps; ++position)
        EXPECT_EQ(BrushSliderPosition(BrushSizeAtPosition(position)), position);
    EXPECT_EQ(BrushSliderPosition(1.0f), 0);
    EXPECT_EQ(BrushSliderPosition(DefaultBrushSize), 55);
}

} // namespace
} // namespace imageview
