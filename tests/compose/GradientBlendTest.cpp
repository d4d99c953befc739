#include "compose/BlendModes.h"
#include "compose/Compose.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

namespace compose {
namespace {

// Grain of mid tones, so that an offset of a few tens neither clips nor hides lost detail.
cv::Mat Grain(cv::Size size, int type, int seed)
{
    cv::Mat image(size, type);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, cv::Scalar::all(60), cv::Scalar::all(190));
    if (image.channels() == 4)
        image.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    return image;
}

cv::Mat Painted(cv::Size size, const cv::Rect& rect)
{
    cv::Mat mask(size, CV_8UC1, cv::Scalar::all(0));
    mask(rect).setTo(cv::Scalar::all(255));
    return mask;
}

cv::Mat AllValid(cv::Size size)
{
    return cv::Mat(size, CV_8UC1, cv::Scalar::all(255));
}

// A harmonic tone difference (x² - y² is one), as an exposure falling off across the photo
// might give: the membrane takes it out entirely.
cv::Mat HarmonicOffset(cv::Size size, int type)
{
    cv::Mat offset(size, CV_32FC(CV_MAT_CN(type)), cv::Scalar::all(0));
    const float cx = float(size.width) / 2.0f;
    const float cy = float(size.height) / 2.0f;
    const float scale = float(std::max(size.width, size.height));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const float u = (float(x) - cx) / scale;
            const float v = (float(y) - cy) / scale;
            const float value = 40.0f * u - 25.0f * v + 60.0f * (u * u - v * v);
            float* pixel = offset.ptr<float>(y) + x * offset.channels();
            for (int c = 0; c < std::min(3, offset.channels()); ++c)
                pixel[c] = value * float(c + 1) / 2.0f;
        }
    return offset;
}

cv::Mat Plus(const cv::Mat& image, const cv::Mat& offset)
{
    cv::Mat sum;
    cv::add(image, offset, sum, cv::noArray(), image.depth());
    return sum;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b)
{
    return cv::norm(a, b, cv::NORM_L1) / double(a.total() * a.channels());
}

struct TypeCase {
    const char* name;
    friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
    int type;
    cv::Size size;
    cv::Rect peephole;
};

class Gradient : public testing::TestWithParam<TypeCase> {};

// The secondary is the primary under a tone difference that varies across the photo, plus
// an object of its own in the peephole: the result shows the object with the primary's
// tones, every pixel of the primary outside the peephole as it was, and the photos' layout.
TEST_P(Gradient, HidesALocalToneDifferenceAndKeepsTheSecondarysDetail)
{
    const TypeCase& c = GetParam();
    const cv::Mat primary = Grain(c.size, c.type, 1);
    cv::Mat wanted = primary.clone();
    const cv::Point centre = (c.peephole.tl() + c.peephole.br()) / 2;
    cv::circle(wanted, centre, c.peephole.height / 4, cv::Scalar(20, 230, 90, 255), cv::FILLED);
    const cv::Mat secondary = Plus(wanted, HarmonicOffset(c.size, c.type));
    const cv::Mat peephole = Painted(c.size, c.peephole);

    ResultRecipe recipe;
    recipe.mode = BlendMode::Gradient;
    const ComposedResult result = ComposeResult({primary, secondary, AllValid(c.size), peephole}, recipe);

    ASSERT_EQ(result.image.type(), c.type);
    EXPECT_EQ(cv::norm(result.image, primary, cv::NORM_INF, peephole == 0), 0.0);
    EXPECT_EQ(cv::norm(result.mask, peephole, cv::NORM_INF), 0.0);
    // Rounding the correction and the solver's last fraction: within a level on average,
    // and nowhere a visible step.
    EXPECT_LE(MeanDifference(result.image(c.peephole), wanted(c.peephole)), 0.75);
    EXPECT_LE(cv::norm(result.image(c.peephole), wanted(c.peephole), cv::NORM_INF), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Gradient,
    testing::Values(TypeCase{"SmallBgr", CV_8UC3, {120, 90}, {30, 20, 60, 50}},
                    TypeCase{"SmallRgba", CV_8UC4, {120, 90}, {30, 20, 60, 50}},
                    // Deep enough for several coarse grids, with odd sizes on every one.
                    TypeCase{"ManyGridsBgr", CV_8UC3, {641, 479}, {83, 61, 411, 337}},
                    TypeCase{"ThinStripBgr", CV_8UC3, {641, 479}, {40, 200, 560, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EdgeCase {
    const char* name;
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
    cv::Rect peephole;
    cv::Rect noImageData; // where the aligned secondary is black
};

class GradientEdge : public testing::TestWithParam<EdgeCase> {};

// The secondary is the primary 20 levels brighter. Where the peephole meets the photo's
// border there is no edge to match, and where it meets the warp's black border that black
// is no tone to match: either would leave a band of the wrong brightness.
TEST_P(GradientEdge, MatchesOnlyTheEdgeThatShowsThePrimary)
{
    const EdgeCase& c = GetParam();
    const cv::Size size(120, 90);
    const cv::Mat primary = Grain(size, CV_8UC3, 2);
    cv::Mat secondary = Plus(primary, cv::Mat(size, CV_32FC3, cv::Scalar::all(20)));
    cv::Mat validity = AllValid(size);
    secondary(c.noImageData).setTo(cv::Scalar::all(0));
    validity(c.noImageData).setTo(cv::Scalar::all(0));

    const cv::Mat image = GradientBlend({primary, secondary, validity, Painted(size, c.peephole)});

    EXPECT_LE(cv::norm(image, primary, cv::NORM_INF), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GradientEdge,
    testing::Values(EdgeCase{"AtThePhotosBorder", {0, 0, 70, 90}, {}},
                    EdgeCase{"BesideTheWarpsBorder", {30, 20, 60, 50}, {0, 0, 30, 90}},
                    EdgeCase{"NoPeephole", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A passer-by of the secondary's own straddles the peephole's edge: the ring there differs
// by a hundred levels, not by the photos' tone difference, and must not glow across the
// peephole.
TEST(Gradient, APasserByAcrossTheEdgeLeavesNoGlowInside)
{
    const cv::Size size(120, 90);
    const cv::Rect peephole(30, 20, 60, 50);
    const cv::Rect passerBy(22, 25, 16, 40);
    const cv::Mat primary = Grain(size, CV_8UC3, 5);
    cv::Mat secondary = Plus(primary, cv::Mat(size, CV_32FC3, cv::Scalar::all(20)));
    secondary(passerBy).setTo(cv::Scalar::all(15));

    const cv::Mat image = GradientBlend({primary, secondary, AllValid(size), Painted(size, peephole)});

    cv::Mat away = Painted(size, peephole);
    away(cv::Rect(passerBy.x - 10, passerBy.y - 10, passerBy.width + 20, passerBy.height + 20)).setTo(0);
    cv::Mat difference;
    cv::absdiff(image, primary, difference);
    const cv::Scalar mean = cv::mean(difference, away);
    EXPECT_LE((mean[0] + mean[1] + mean[2]) / 3.0, 1.0);
}

// With no primary pixel around it there is nothing to match: the secondary as it is.
TEST(Gradient, APeepholeOverTheWholePhotoShowsTheSecondary)
{
    const cv::Size size(120, 90);
    const cv::Mat secondary = Grain(size, CV_8UC3, 4);
    const cv::Mat image =
        GradientBlend({Grain(size, CV_8UC3, 3), secondary, AllValid(size), Painted(size, {0, 0, 120, 90})});
    EXPECT_EQ(cv::norm(image, secondary, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace compose
