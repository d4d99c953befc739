#include "compose/BlendModes.h"
#include "compose/Compose.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

namespace compose {
namespace {

const cv::Size Size(160, 120);
const cv::Rect Painted(40, 30, 80, 60);
constexpr int Edge = 16; // a band of 8 pixels on either side

cv::Mat PaintedMask()
{
    cv::Mat mask(Size, CV_8UC1, cv::Scalar::all(0));
    mask(Painted).setTo(cv::Scalar::all(255));
    return mask;
}

// One scene in both photos, the secondary with a sensor's noise of its own.
ComposeInputs Scene(int seed)
{
    cv::Mat primary(Size, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(primary, cv::RNG::UNIFORM, cv::Scalar::all(70), cv::Scalar::all(170));
    cv::Mat noise(Size, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2));
    cv::Mat secondary;
    cv::add(primary, noise, secondary, cv::noArray(), CV_8U);
    return {primary, secondary, cv::Mat(Size, CV_8UC1, cv::Scalar::all(255)), PaintedMask()};
}

// All of `object` on one side of the mask: nothing of it outside while some is inside.
bool OnOneSide(const cv::Mat& mask, const cv::Rect& object)
{
    const int inside = cv::countNonZero(mask(object));
    return inside == 0 || inside == object.area();
}

struct MovedCase {
    const char* name;
    friend void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }
    cv::Rect object;  // a passer-by of the primary only, across the painted edge
    ResultRecipe recipe;
};

ResultRecipe WithSeam(BlendMode mode, int edge = Edge)
{
    ResultRecipe recipe;
    recipe.mode = mode;
    recipe.edge = edge;
    recipe.seam = true;
    return recipe;
}

class Seam : public testing::TestWithParam<MovedCase> {};

// Cut through, half of the passer-by would be kept and half replaced; the moved edge goes
// around it within the band, and the blend follows the moved edge.
TEST_P(Seam, GoesAroundWhatMovedInsteadOfThroughIt)
{
    const MovedCase& c = GetParam();
    ComposeInputs inputs = Scene(1);
    ASSERT_FALSE(OnOneSide(inputs.peephole, c.object));
    cv::Mat primary = inputs.primary.clone();
    primary(c.object).setTo(cv::Scalar(30, 20, 200));
    inputs.primary = primary;

    const ComposedResult result = ComposeResult(inputs, c.recipe);

    EXPECT_TRUE(OnOneSide(result.mask, c.object));
    // Far from the edge the peephole stays as painted.
    EXPECT_EQ(result.mask.at<std::uint8_t>(60, 80), 255);
    EXPECT_EQ(result.mask.at<std::uint8_t>(5, 5), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Seam,
    testing::Values(MovedCase{"AcrossTheLeftEdgeSoftEdge", {34, 50, 12, 14}, WithSeam(BlendMode::SoftEdge)},
                    MovedCase{"AcrossTheLeftEdgeMultiBand", {34, 50, 12, 14}, WithSeam(BlendMode::MultiBand)},
                    MovedCase{"MostlyOutsideTheCorner", {112, 82, 12, 12}, WithSeam(BlendMode::MultiBand)},
                    MovedCase{"MostlyInsideTheTop", {70, 26, 16, 9}, WithSeam(BlendMode::SoftEdge)},
                    // Cut on shrunk photos first, then at full size around that cut.
                    MovedCase{"WideBand", {27, 46, 26, 20}, WithSeam(BlendMode::MultiBand, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the photos agree but for noise there is nothing to avoid: the edge stays where it
// was painted, and nothing beyond the band around it changes.
TEST(Seam, KeepsThePaintedEdgeWhereThePhotosAgree)
{
    const ComposeInputs inputs = Scene(2);
    const cv::Mat mask = SeamMask(inputs, Edge);
    EXPECT_LE(cv::norm(mask, inputs.peephole, cv::NORM_L1) / 255.0, 0.02 * Painted.area());
    cv::Mat grown;
    cv::Mat shrunk;
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, {Edge + 3, Edge + 3});
    cv::dilate(inputs.peephole, grown, disc);
    cv::erode(inputs.peephole, shrunk, disc);
    EXPECT_EQ(cv::countNonZero(mask & ~grown), 0);
    EXPECT_EQ(cv::countNonZero(shrunk & ~mask), 0);
}

// The moved edge may not take in pixels the secondary has no image data for, however much
// the photos differ inside.
TEST(Seam, StaysOffTheWarpsBlackBorder)
{
    ComposeInputs inputs = Scene(3);
    cv::Mat primary = inputs.primary.clone();
    cv::Mat secondary = inputs.secondary.clone();
    cv::Mat validity = inputs.validity.clone();
    // A passer-by of the primary across the left edge, in a shadow as black as the warp's
    // border beside it: around the passer-by on the outside the photos would agree.
    primary.colRange(0, 38).setTo(cv::Scalar::all(0));
    primary(cv::Rect(36, 40, 6, 40)).setTo(cv::Scalar::all(0));
    secondary.colRange(0, 38).setTo(cv::Scalar::all(0));
    validity.colRange(0, 38).setTo(cv::Scalar::all(0));
    inputs.primary = primary;
    inputs.secondary = secondary;
    inputs.validity = validity;

    const cv::Mat mask = SeamMask(inputs, Edge);

    EXPECT_EQ(cv::countNonZero(mask.colRange(0, 38)), 0);
}

// The band's costs are in 8-bit levels at every depth, so 16-bit photos take the same path.
TEST(Seam, TakesThePathOfThe8BitPhotosAt16Bits)
{
    ComposeInputs inputs = Scene(5);
    cv::Mat primary = inputs.primary.clone();
    primary(cv::Rect(34, 50, 12, 14)).setTo(cv::Scalar(30, 20, 200));
    inputs.primary = primary;
    ComposeInputs deep = inputs;
    inputs.primary.convertTo(deep.primary, CV_16U, 257.0);
    inputs.secondary.convertTo(deep.secondary, CV_16U, 257.0);
    EXPECT_EQ(cv::norm(SeamMask(deep, Edge), SeamMask(inputs, Edge), cv::NORM_L1), 0.0);
}

TEST(Seam, AnEmptyPeepholeStaysEmpty)
{
    ComposeInputs inputs = Scene(4);
    inputs.peephole = cv::Mat(Size, CV_8UC1, cv::Scalar::all(0));
    EXPECT_EQ(cv::countNonZero(SeamMask(inputs, Edge)), 0);
}

// A peephole over the whole photo has no edge to move: all of it shows the secondary.
TEST(Seam, APeepholeOverTheWholePhotoStaysWhole)
{
    ComposeInputs inputs = Scene(5);
    inputs.peephole = cv::Mat(Size, CV_8UC1, cv::Scalar::all(255));
    for (const int edge : {Edge, 100}) { // cut at full size, and first on the photos shrunk
        SCOPED_TRACE(edge);
        EXPECT_EQ(cv::countNonZero(SeamMask(inputs, edge)), Size.area());
    }
}

} // namespace
} // namespace compose
