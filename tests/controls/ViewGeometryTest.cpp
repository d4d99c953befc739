/*
 * Checks the arithmetic behind the image view: the zoom that fits an image into the client area,
 * the limits and wheel steps applied to a zoom, conversions between client and image lengths, and
 * the matrices for the shader. ImageExtent supplies the image rectangle for the fit, screen extent
 * and world matrix tests. Its bounds are pixel centres, so sizes derived from it must add one
 * pixel.
 */
#include "controls/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace imageview {
namespace {

struct FitCase {
    std::string name;
    std::uint32_t imageWidth;
    std::uint32_t imageHeight;
    int clientWidth;
    int clientHeight;
    double fit;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitZoomTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitZoomTest, FitsTheLargerRatio)
{
    const FitCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FitZoom(ImageExtent(c.imageWidth, c.imageHeight), c.clientWidth, c.clientHeight),
                     c.fit);
}

// The fit is the smaller of client / image on the two axes: 1000 x 500 in 800 x 600 gives min(0.8,
// 1.2) = 0.8. OnePixel has equal left and right bounds and still counts as one pixel wide.
INSTANTIATE_TEST_SUITE_P(Sizes, FitZoomTest,
                         testing::Values(FitCase{"WideImage", 1000, 500, 800, 600, 0.8},
                                         FitCase{"TallImage", 500, 1000, 800, 600, 0.6},
                                         FitCase{"ExactFit", 800, 600, 800, 600, 1.0},
                                         FitCase{"SmallImageMagnified", 100, 50, 800, 600, 8.0},
                                         FitCase{"OnePixel", 1, 1, 10, 20, 10.0}),
                         [](const auto& info) { return info.param.name; });

struct ZoomCase {
    std::string name;
    double requested;
    double expected;
};

void PrintTo(const ZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitZoomTest : public testing::TestWithParam<ZoomCase> {};

TEST_P(LimitZoomTest, NeverBelowTheFit)
{
    // 0.8 is the fit and acts as the lower bound. Comparisons with NaN are false, so the order of
    // operands in a plain maximum decides whether NaN gets through.
    EXPECT_DOUBLE_EQ(LimitZoom(GetParam().requested, 0.8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LimitZoomTest,
    testing::Values(ZoomCase{"BelowFit", 0.5, 0.8}, ZoomCase{"AtFit", 0.8, 0.8},
                    ZoomCase{"AboveFit", 2.0, 2.0}, ZoomCase{"NoUpperLimit", 1e6, 1e6},
                    ZoomCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0.8},
                    ZoomCase{"Negative", -3.0, 0.8}),
    [](const auto& info) { return info.param.name; });

TEST(ViewGeometryTest, WheelStepsInAndOutReturnToTheStartingZoom)
{
    // One step multiplies by the square root of 1.5, so two steps in make 1.5 times the zoom.
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 120), 2.0 * std::sqrt(1.5));
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, -120), 2.0 * std::sqrt(2.0 / 3.0));
    // Only the sign of the delta counts, not its size, and 0 is a step out.
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 0), WheelZoom(2.0, -1));
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 1), WheelZoom(2.0, 480));
    EXPECT_NEAR(WheelZoom(WheelZoom(2.0, 120), -120), 2.0, 1e-12);
}

// Rims included: 1000 x 500 pixels at zoom 0.8 take 800 x 400 client pixels.
TEST(ViewGeometryTest, ImageScreenExtentCountsThePixelRims)
{
    const WorldRect image = ImageExtent(1000, 500);
    // Without the added pixel this would be 999 * 0.8 = 799.2.
    EXPECT_EQ(ImageScreenExtent(image.left, image.right, UnitsPerPixel(0.8)), 800);
    EXPECT_EQ(ImageScreenExtent(image.bottom, image.top, UnitsPerPixel(0.8)), 400);
}

TEST(ViewGeometryTest, ClientLengthsInImagePixels)
{
    EXPECT_FLOAT_EQ(ClientToImageLength(50.0f, 2.0), 25.0f);
    EXPECT_FLOAT_EQ(ClientToImageLength(50.0f, 0.5), 100.0f);
    EXPECT_FLOAT_EQ(ClientToImageLength(4.0f, 0.8), 5.0f);
}

TEST(ShaderMatrixTest, WorldMatrixScalesTheUnitQuadAndMovesItToTheImageCentre)
{
    // The translation sits in the fourth column: the centre of pixel centres 0 to 3 and 0 to 1 is
    // (1.5, 0.5).
    const ShaderMatrix expected{4, 0, 0, 1.5f, 0, 2, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(WorldMatrix(4, 2, ImageExtent(4, 2)), expected);
}

TEST(ShaderMatrixTest, ProjectionRowsAreTheTransposedOrthographicOffCentreProjection)
{
    // Left, bottom, right, top: 800 wide and 600 high. The vertical offset is -(350 - 250) / 600,
    // and the horizontal one vanishes because -400 and 400 cancel. Depth runs from 0.1 to 1000.
    const ShaderMatrix m = ProjectionMatrix({-400, -250, 400, 350});
    const ShaderMatrix expected{2.0f / 800, 0, 0, 0,
                                0, 2.0f / 600, 0, -100.0f / 600,
                                0, 0, 1.0f / 999.9f, -0.1f / 999.9f,
                                0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-7f) << "element " << i;
}

} // namespace
} // namespace imageview
