// 16-bit photos are composed at 16 bits: every mode gives the blend a plain per-pixel formula
// gives through the mode's mask, with the photos' low bytes carried, not an 8-bit result
// widened.

#include "compose/Compose.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace compose {
namespace {

const cv::Rect Crop(100, 80, 160, 120);
const cv::Rect Painted(20, 15, 120, 90);
// What only the secondary shows, far enough inside the peephole that every mode shows it whole.
const cv::Rect Object(60, 45, 40, 30);

// A photo crop in the high bytes; in the low bytes a smooth gradient with grain of `seed`
// over it, as a 16-bit development of a real scene holds.
cv::Mat DeepPhoto(int type, int seed)
{
    const cv::Mat photo = cv::imread(FOTOWELD_TEST_DATA "/leuven.jpg", cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty());
    cv::Mat deep;
    photo(Crop).convertTo(deep, CV_16U, 256.0);
    cv::Mat grain(Crop.size(), CV_16UC3);
    cv::RNG(seed).fill(grain, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(96));
    for (int y = 0; y < deep.rows; ++y)
        for (int x = 0; x < deep.cols; ++x)
            for (int c = 0; c < 3; ++c)
                deep.at<cv::Vec3w>(y, x)[c] += ushort(x + y / 2 + c * 16 + grain.at<cv::Vec3w>(y, x)[c] % 64);
    if (type == CV_16UC4)
        cv::cvtColor(deep, deep, cv::COLOR_BGR2RGBA); // alpha 65535
    return deep;
}

cv::Mat PaintedMask()
{
    cv::Mat mask(Crop.size(), CV_8UC1, cv::Scalar::all(0));
    mask(Painted).setTo(cv::Scalar::all(255));
    return mask;
}

// Within 10 pixels of the painted edge.
cv::Mat EdgeBand()
{
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_RECT, {21, 21});
    cv::Mat grown, shrunk;
    cv::dilate(PaintedMask(), grown, disc);
    cv::erode(PaintedMask(), shrunk, disc);
    return grown & ~shrunk;
}

// The primary; the same scene with grain of its own and a passer-by of another part of the
// photo inside the peephole; all valid.
ComposeInputs DeepScene(int type)
{
    const cv::Mat primary = DeepPhoto(type, 1);
    cv::Mat secondary = DeepPhoto(type, 2);
    cv::flip(secondary(Object), secondary(Object), -1);
    return {primary, secondary, cv::Mat(Crop.size(), CV_8UC1, cv::Scalar::all(255)), PaintedMask()};
}

// primary x (1 - m) + secondary x m per channel through `mask`, in float.
cv::Mat ReferenceBlend(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask)
{
    cv::Mat weight;
    mask.convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::Mat weights;
    cv::merge(std::vector<cv::Mat>(std::size_t(primary.channels()), weight), weights);
    cv::Mat p, s;
    primary.convertTo(p, CV_32F);
    secondary.convertTo(s, CV_32F);
    return p + (s - p).mul(weights);
}

// |reference - image| per value, in float.
cv::Mat Error(const cv::Mat& reference, const cv::Mat& image)
{
    cv::Mat difference;
    cv::subtract(reference, image, difference, cv::noArray(), CV_32F);
    return cv::abs(difference);
}

// 16-bit units, per channel.
void ExpectMeanAtMost(const cv::Mat& error, cv::InputArray where, double limit)
{
    const cv::Scalar mean = cv::mean(error, where);
    for (int channel = 0; channel < error.channels(); ++channel)
        EXPECT_LE(mean[channel], limit) << "channel " << channel;
}

struct DeepCase {
    const char* name;
    friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }
    int type;
    BlendMode mode;
    bool seam;
};

class SixteenBits : public testing::TestWithParam<DeepCase> {};

TEST_P(SixteenBits, BlendLikeThePerPixelFormulaThroughTheModesMaskKeepingTheLowBytes)
{
    const DeepCase& c = GetParam();
    const ComposeInputs inputs = DeepScene(c.type);
    ResultRecipe recipe;
    recipe.mode = c.mode;
    recipe.blurPercent = 30;
    recipe.edge = 8;
    recipe.seam = c.seam;

    const ComposedResult result = ComposeResult(inputs, recipe);

    ASSERT_EQ(result.image.type(), c.type);
    ASSERT_EQ(result.secondary.type(), c.type);
    ASSERT_EQ(result.mask.type(), CV_8UC1);
    const cv::Mat error = Error(ReferenceBlend(inputs.primary, inputs.secondary, result.mask), result.image);
    ExpectMeanAtMost(error, cv::noArray(), 64.0);
    // Where the modes mix the photos, an 8-bit blend widened would be 64 off on average.
    ExpectMeanAtMost(error, EdgeBand(), 16.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SixteenBits,
    testing::Values(DeepCase{"FeatherBgr", CV_16UC3, BlendMode::Feather, false},
                    DeepCase{"FeatherRgba", CV_16UC4, BlendMode::Feather, false},
                    DeepCase{"SoftEdgeRgba", CV_16UC4, BlendMode::SoftEdge, false},
                    DeepCase{"SoftEdgeWithSeamBgr", CV_16UC3, BlendMode::SoftEdge, true},
                    DeepCase{"MultiBandBgr", CV_16UC3, BlendMode::MultiBand, false},
                    DeepCase{"MultiBandWithSeamRgba", CV_16UC4, BlendMode::MultiBand, true},
                    DeepCase{"GradientRgba", CV_16UC4, BlendMode::Gradient, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The new project's default on a secondary shot a fifth darker: Match tones brings it back to
// the primary's tones within a quarter of an 8-bit level, so the 16-bit gradations stay.
TEST(SixteenBitTones, TheDefaultRecipeMatchesADarkerSecondaryToTheBlendOfTheTrueOne)
{
    const ComposeInputs inputs = DeepScene(CV_16UC3);
    ComposeInputs darker = inputs;
    darker.secondary = cv::Mat();
    inputs.secondary.convertTo(darker.secondary, CV_16U, 0.8, 700.0);

    const ComposedResult result = ComposeResult(darker, NewProjectRecipe());

    const cv::Mat error = Error(ReferenceBlend(inputs.primary, inputs.secondary, result.mask), result.image);
    ExpectMeanAtMost(error, PaintedMask(), 64.0);
}

// The caller widens an 8-bit secondary; a mix is refused instead of read past its rows.
TEST(SixteenBitInputs, AnEightBitSecondaryBesideA16BitPrimaryIsRefused)
{
    ComposeInputs inputs = DeepScene(CV_16UC4);
    inputs.secondary.convertTo(inputs.secondary, CV_8U, 1.0 / 257.0);
    EXPECT_THROW(ComposeResult(inputs, NewProjectRecipe()), cv::Exception);
}

} // namespace
} // namespace compose
