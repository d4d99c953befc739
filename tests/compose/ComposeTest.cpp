#include "compose/BlendModes.h"
#include "compose/BlurSize.h"
#include "compose/Compose.h"
#include "compose/ToneMatch.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace compose {
namespace {

constexpr int Width = 120;
constexpr int Height = 90;

cv::Mat Uniform(int type, const cv::Scalar& value)
{
    return cv::Mat(Height, Width, type, value);
}

// Grain over a gradient, so that a blend which loses detail shows it.
cv::Mat Textured(int type, int seed)
{
    cv::Mat image(Height, Width, type);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    if (image.channels() == 4)
        image.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    return image;
}

cv::Mat Rectangle(const cv::Rect& rect)
{
    cv::Mat mask(Height, Width, CV_8UC1, cv::Scalar::all(0));
    mask(rect).setTo(cv::Scalar::all(255));
    return mask;
}

const cv::Rect Square(30, 20, 60, 50);

ComposeInputs Inputs(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& peephole)
{
    return {primary, secondary, cv::Mat(primary.size(), CV_8UC1, cv::Scalar::all(255)), peephole};
}

ResultRecipe Recipe(BlendMode mode, int edge = 0)
{
    ResultRecipe recipe;
    recipe.mode = mode;
    recipe.edge = edge;
    return recipe;
}

double LargestDifference(const cv::Mat& a, const cv::Mat& b)
{
    return cv::norm(a, b, cv::NORM_INF);
}

// ---- Feather: the classic result ------------------------------------------------------------

struct FeatherCase {
    const char* name;
    friend void PrintTo(const FeatherCase& c, std::ostream* os) { *os << c.name; }
    int type;
    int blurPercent;
};

class Feather : public testing::TestWithParam<FeatherCase> {};

// The shown blend was primary x (1 - m) + secondary x m per channel through the blurred mask,
// rounded to 8 bits; the image keeps those pixels within one rounding step.
TEST_P(Feather, BlendsThroughThePeepholeBlurredByTheSliderBox)
{
    const FeatherCase& c = GetParam();
    const cv::Mat primary = Textured(c.type, 1);
    const cv::Mat secondary = Textured(c.type, 2);
    const cv::Mat peephole = Rectangle(Square);
    ResultRecipe recipe;
    recipe.blurPercent = c.blurPercent;

    const ComposedResult result = ComposeResult(Inputs(primary, secondary, peephole), recipe);

    const int box = BlurBoxSize(c.blurPercent, MaxBlurSize(Height, Width));
    cv::Mat blurred;
    cv::blur(peephole, blurred, cv::Size(box, box));
    EXPECT_EQ(LargestDifference(result.mask, blurred), 0.0);
    cv::Mat weight;
    cv::cvtColor(blurred, weight, cv::COLOR_GRAY2BGR);
    if (c.type == CV_8UC4)
        cv::cvtColor(blurred, weight, cv::COLOR_GRAY2BGRA);
    weight.convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::Mat p, s;
    primary.convertTo(p, CV_32F);
    secondary.convertTo(s, CV_32F);
    cv::Mat expected;
    cv::Mat blend = p.mul(cv::Scalar::all(1.0) - weight) + s.mul(weight);
    blend.convertTo(expected, CV_8U);
    EXPECT_LE(LargestDifference(result.image, expected), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Feather,
    testing::Values(FeatherCase{"HalfOfBgr", CV_8UC3, 50}, FeatherCase{"FullOfRgba", CV_8UC4, 100},
                    FeatherCase{"OddBox", CV_8UC3, 63}, FeatherCase{"HardEdge", CV_8UC3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Four-byte pixels take a vector path of their own; it must round exactly as three-byte pixels
// do, at every weight (the blur's ramp) and on rows whose width is no multiple of four.
TEST(Feather, RgbaPixelsBlendExactlyAsBgrPixels)
{
    const cv::Rect odd(0, 0, Width - 3, Height);
    const cv::Mat primary = Textured(CV_8UC3, 7)(odd).clone();
    const cv::Mat secondary = Textured(CV_8UC3, 8)(odd).clone();
    const cv::Mat peephole = Rectangle(Square)(odd).clone();
    cv::Mat primaryRgba, secondaryRgba;
    cv::cvtColor(primary, primaryRgba, cv::COLOR_BGR2BGRA);
    cv::cvtColor(secondary, secondaryRgba, cv::COLOR_BGR2BGRA);
    ResultRecipe recipe;
    recipe.blurPercent = 70;

    const cv::Mat bgr = ComposeResult(Inputs(primary, secondary, peephole), recipe).image;
    const cv::Mat rgba = ComposeResult(Inputs(primaryRgba, secondaryRgba, peephole), recipe).image;

    cv::Mat rgbaAsBgr;
    cv::cvtColor(rgba, rgbaAsBgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(LargestDifference(rgbaAsBgr, bgr), 0.0);
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0);
}

// ---- What every mode keeps ----------------------------------------------------------------------

struct ModeCase {
    const char* name;
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
    ResultRecipe recipe;
};

class EveryMode : public testing::TestWithParam<ModeCase> {};

TEST_P(EveryMode, ShowsTheSecondaryDeepInsideAndThePrimaryFarOutside)
{
    const cv::Mat primary = Uniform(CV_8UC4, cv::Scalar(40, 80, 120, 255));
    const cv::Mat secondary = Uniform(CV_8UC4, cv::Scalar(200, 160, 0, 255));
    const ComposedResult result = ComposeResult(Inputs(primary, secondary, Rectangle(Square)), GetParam().recipe);
    ASSERT_EQ(result.image.type(), CV_8UC4);
    EXPECT_EQ(result.image.at<cv::Vec4b>(45, 60), cv::Vec4b(200, 160, 0, 255));
    EXPECT_EQ(result.image.at<cv::Vec4b>(2, 2), cv::Vec4b(40, 80, 120, 255));
    EXPECT_EQ(result.mask.size(), primary.size());
}

TEST_P(EveryMode, AnEmptyPeepholeKeepsThePrimary)
{
    const cv::Mat primary = Textured(CV_8UC3, 3);
    const cv::Mat empty(Height, Width, CV_8UC1, cv::Scalar::all(0));
    const ComposedResult result = ComposeResult(Inputs(primary, Textured(CV_8UC3, 4), empty), GetParam().recipe);
    EXPECT_EQ(LargestDifference(result.image, primary), 0.0);
}

// A secondary shot darker is carried to the primary's tones before any mode blends it.
TEST_P(EveryMode, MatchedTonesLeaveNoStepInBrightness)
{
    const cv::Mat primary = Textured(CV_8UC3, 6);
    cv::Mat secondary;
    primary.convertTo(secondary, CV_8U, 0.75);
    ResultRecipe recipe = GetParam().recipe;
    recipe.matchTones = true;
    const ComposedResult result = ComposeResult(Inputs(primary, secondary, Rectangle(Square)), recipe);
    const cv::Rect inside(50, 35, 20, 20);
    EXPECT_LE(cv::norm(result.image(inside), primary(inside), cv::NORM_L1) / double(inside.area() * 3), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
    testing::Values(ModeCase{"Feather", Recipe(BlendMode::Feather)}, ModeCase{"SoftEdge", Recipe(BlendMode::SoftEdge, 6)},
                    ModeCase{"MultiBand", Recipe(BlendMode::MultiBand, 6)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Match tones without a toned copy ------------------------------------------------------------

struct TonedCase {
    const char* name;
    friend void PrintTo(const TonedCase& c, std::ostream* os) { *os << c.name; }
    int type;
    ResultRecipe recipe;
};

class TonedBlend : public testing::TestWithParam<TonedCase> {};

ResultRecipe Blurred(int percent)
{
    ResultRecipe recipe;
    recipe.blurPercent = percent;
    return recipe;
}

ResultRecipe WithSeam(ResultRecipe recipe)
{
    recipe.seam = true;
    return recipe;
}

// Feather and Soft edge tone the secondary run by run as they blend it, the other modes take a
// toned copy: every pixel is the blend of the toned secondary, also where a wide feather
// reaches into the warp's black border, where the toned secondary is black.
TEST_P(TonedBlend, EveryPixelIsTheBlendOfTheTonedSecondary)
{
    const TonedCase& c = GetParam();
    const bool deep = CV_MAT_DEPTH(c.type) == CV_16U;
    cv::Mat primary, secondary;
    Textured(CV_MAKETYPE(CV_8U, CV_MAT_CN(c.type)), 9).convertTo(primary, c.type, deep ? 257.0 : 1.0);
    primary.convertTo(secondary, c.type, 0.8, deep ? 900.0 : 3.0);
    cv::Mat validity(primary.size(), CV_8UC1, cv::Scalar::all(255));
    validity.colRange(0, 24).setTo(cv::Scalar::all(0));
    secondary.colRange(0, 24).setTo(cv::Scalar::all(0));
    const ComposeInputs inputs{primary, secondary, validity, Rectangle(cv::Rect(26, 20, 60, 50))};
    ResultRecipe recipe = c.recipe;
    recipe.matchTones = true;

    const ComposedResult result = ComposeResult(inputs, recipe);

    ComposeInputs toned = inputs;
    toned.secondary = MatchTones(primary, secondary, validity, inputs.peephole);
    recipe.matchTones = false;
    EXPECT_EQ(LargestDifference(result.image, ComposeResult(toned, recipe).image), 0.0);
    EXPECT_EQ(LargestDifference(BlendedSecondary(result, validity), toned.secondary), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TonedBlend,
    testing::Values(TonedCase{"FeatherBgr", CV_8UC3, Blurred(100)}, TonedCase{"FeatherRgba", CV_8UC4, Blurred(100)},
                    TonedCase{"Feather16Bit", CV_16UC3, Blurred(100)},
                    TonedCase{"SoftEdgeBgr", CV_8UC3, Recipe(BlendMode::SoftEdge, 6)},
                    TonedCase{"SoftEdgeRgba", CV_8UC4, Recipe(BlendMode::SoftEdge, 6)},
                    TonedCase{"SoftEdge16Bit", CV_16UC3, Recipe(BlendMode::SoftEdge, 6)},
                    TonedCase{"SoftEdgeSeam", CV_8UC3, WithSeam(Recipe(BlendMode::SoftEdge, 6))},
                    TonedCase{"MultiBand", CV_8UC3, Recipe(BlendMode::MultiBand, 6)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Soft edge and Multi-band ----------------------------------------------------------------

class Lossless : public testing::TestWithParam<ModeCase> {};

// Blending a photo with itself must give the photo back, however detailed.
TEST_P(Lossless, APhotoBlendedWithItselfStaysAsItIs)
{
    const cv::Mat photo = Textured(CV_8UC3, 5);
    const ComposedResult result = ComposeResult(Inputs(photo, photo, Rectangle(Square)), GetParam().recipe);
    EXPECT_EQ(LargestDifference(result.image, photo), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Lossless,
    testing::Values(ModeCase{"SoftEdge", Recipe(BlendMode::SoftEdge, 8)},
                    ModeCase{"MultiBand", Recipe(BlendMode::MultiBand, 8)},
                    ModeCase{"MultiBandAutomaticEdge", Recipe(BlendMode::MultiBand)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoftEdge, RampsOverTheEdgeInsideThePaintedAreaAndLeavesTheRestAlone)
{
    const cv::Mat mask = SoftEdgeMask(Rectangle(Square), 10);
    // Outside the painted square nothing of the secondary shows.
    EXPECT_EQ(cv::countNonZero(mask) , Square.area());
    // Inside, the weight grows by a tenth a pixel from the edge and is whole from 10 on.
    EXPECT_NEAR(mask.at<std::uint8_t>(45, Square.x), 26, 1);
    EXPECT_NEAR(mask.at<std::uint8_t>(45, Square.x + 4), 128, 1);
    EXPECT_EQ(mask.at<std::uint8_t>(45, Square.x + 9), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(45, 60), 255);
}

// A tall peephole is measured in pieces of rows on several cores; each row's ramp is still
// that of its distance to the nearest unpainted row above or below, wherever a piece begins.
TEST(SoftEdge, RowsOfATallPeepholeRampByTheirDistanceToTheNearestUnpaintedRow)
{
    constexpr int edge = 30;
    // Across the photo, so it has no edge at its sides; unpainted rows 97 apart cut it.
    cv::Mat peephole(400, 24, CV_8UC1, cv::Scalar::all(255));
    const std::vector<int> unpainted{0, 19, 117, 214, 311, 380, 399};
    peephole.rowRange(0, 20).setTo(cv::Scalar::all(0));
    peephole.rowRange(380, 400).setTo(cv::Scalar::all(0));
    for (int y : unpainted)
        peephole.row(y).setTo(cv::Scalar::all(0));

    const cv::Mat mask = SoftEdgeMask(peephole, edge);

    for (int y = 20; y < 380; ++y) {
        int distance = peephole.rows;
        for (int source : unpainted)
            distance = std::min(distance, std::abs(y - source));
        const auto expected = cv::saturate_cast<std::uint8_t>(distance * 255.0 / edge);
        ASSERT_EQ(cv::countNonZero(mask.row(y) != expected), 0) << "row " << y;
    }
}

TEST(SoftEdge, APeepholeReachingThePhotosBorderHasNoRampThere)
{
    const cv::Mat mask = SoftEdgeMask(Rectangle(cv::Rect(0, 20, 60, 50)), 10);
    EXPECT_EQ(mask.at<std::uint8_t>(45, 0), 255);
    EXPECT_LT(mask.at<std::uint8_t>(45, 59), 255);
}

// A dark passer-by in the primary, painted over with a margin: a band blend as deep as the
// photo would bring a dark smudge of it back; the depth sized to the peephole does not.
TEST(MultiBand, ARemovedObjectDoesNotLeakBack)
{
    cv::Mat primary = Uniform(CV_8UC3, cv::Scalar::all(180));
    cv::rectangle(primary, cv::Rect(50, 35, 20, 20), cv::Scalar::all(20), cv::FILLED);
    const cv::Mat secondary = Uniform(CV_8UC3, cv::Scalar::all(180));
    const ComposedResult result =
        ComposeResult(Inputs(primary, secondary, Rectangle(cv::Rect(40, 25, 40, 40))), Recipe(BlendMode::MultiBand, 40));
    EXPECT_LE(LargestDifference(result.image(cv::Rect(50, 35, 20, 20)), secondary(cv::Rect(50, 35, 20, 20))), 1.0);
}

// Where the secondary holds no image data (black after the warp) no band brings it in.
TEST(MultiBand, TheWarpsBlackBorderStaysOut)
{
    const cv::Mat primary = Uniform(CV_8UC3, cv::Scalar::all(180));
    cv::Mat secondary = Uniform(CV_8UC3, cv::Scalar::all(180));
    cv::Mat validity(Height, Width, CV_8UC1, cv::Scalar::all(255));
    secondary.colRange(0, 30).setTo(cv::Scalar::all(0));
    validity.colRange(0, 30).setTo(cv::Scalar::all(0));
    const ComposeInputs inputs{primary, secondary, validity, Rectangle(cv::Rect(30, 20, 60, 50))};
    const ComposedResult result = ComposeResult(inputs, Recipe(BlendMode::MultiBand, 20));
    EXPECT_LE(LargestDifference(result.image, primary), 1.0);
}

struct DepthCase {
    double radius;
    int edge;
    int depth;
};

TEST(MultiBand, DepthStaysWithinHalfTheWidestPartAndTheEdge)
{
    for (const DepthCase& c : {DepthCase{1.0, 60, 0}, DepthCase{8.0, 60, 2}, DepthCase{300.0, 60, 5},
                               DepthCase{300.0, 1000, 7}, DepthCase{1e6, 1000, 9}})
        EXPECT_EQ(MultiBandDepth(c.radius, c.edge), c.depth) << c.radius << " " << c.edge;
}

// ---- The recipe ---------------------------------------------------------------------------------

TEST(ResultRecipe, EdgeIsGivenOrAHundredthOfTheLongerSide)
{
    ResultRecipe recipe;
    EXPECT_EQ(EdgePixels(recipe, cv::Size(6000, 4000)), 60);
    EXPECT_EQ(EdgePixels(recipe, cv::Size(30, 40)), 1);
    recipe.edge = 7;
    EXPECT_EQ(EdgePixels(recipe, cv::Size(6000, 4000)), 7);
}

TEST(ResultRecipe, ModesGoByTheirNamesAndBytes)
{
    for (int value = 0; value < BlendModeCount; ++value) {
        const BlendMode mode = BlendMode(value);
        EXPECT_EQ(BlendModeFromName(BlendModeName(mode)), mode);
        EXPECT_EQ(BlendModeFromByte(std::uint8_t(value)), mode);
    }
    EXPECT_EQ(BlendModeFromName("poisson"), std::nullopt);
    EXPECT_EQ(BlendModeFromByte(BlendModeCount), std::nullopt);
}

} // namespace
} // namespace compose
