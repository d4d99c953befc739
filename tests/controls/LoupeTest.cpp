/*
 * Checks where the loupe sits beside the pointer, which image pixels it shows, and where a nudged
 * marker stops. Named cases run through one parameterized test, which compares a single PlaceLoupe
 * result with the expected corners and spot.
 */
#include "controls/Loupe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace imageview {
namespace {

struct PlaceCase {
    std::string name;
    float sx, sy;
    ClientPoint pointer;
    // The pixel nearest the spot, minus 20: 49.9 rounds to 50 and gives 30. It isn't clamped to
    // the image.
    int sourceLeft, sourceTop;
    // The pointer minus 188, but plus 24 on an axis where that would be negative: y = 100 gives
    // 124.
    ClientPoint topLeft;
    // topLeft + 82 + 4 times the offset from the nearest pixel centre: 312 + 82 + 1 = 395 for
    // 100.25.
    ClientPoint spot;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceLoupeTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceLoupeTest, SitsBesideThePointerWithTheSpotAtItsCentre)
{
    const PlaceCase& c = GetParam();
    const LoupeLayout layout = PlaceLoupe(c.sx, c.sy, c.pointer);
    EXPECT_EQ(layout.sourceLeft, c.sourceLeft);
    EXPECT_EQ(layout.sourceTop, c.sourceTop);
    EXPECT_FLOAT_EQ(layout.topLeft.x, c.topLeft.x);
    EXPECT_FLOAT_EQ(layout.topLeft.y, c.topLeft.y);
    EXPECT_FLOAT_EQ(layout.spot.x, c.spot.x);
    EXPECT_FLOAT_EQ(layout.spot.y, c.spot.y);
}

// 188 = gap 24 + side 164. Pixel 100 is the loupe's 21st (index 20): it spans client 80 to 84
// from the loupe's left, its centre at 82.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceLoupeTest,
    testing::Values(PlaceCase{"UpAndLeft", 100.0f, 50.0f, {500.0f, 400.0f}, 80, 30, {312.0f, 212.0f},
                        {394.0f, 294.0f}},
        PlaceCase{"BelowNearTheTop", 100.0f, 50.0f, {500.0f, 100.0f}, 80, 30, {312.0f, 124.0f}, {394.0f, 206.0f}},
        PlaceCase{"RightNearTheLeft", 100.0f, 50.0f, {100.0f, 400.0f}, 80, 30, {124.0f, 212.0f}, {206.0f, 294.0f}},
        PlaceCase{"ASpotBetweenPixelsIsOffCentreByItsFraction", 100.25f, 49.9f, {500.0f, 400.0f}, 80, 30,
            {312.0f, 212.0f}, {395.0f, 293.6f}},
        PlaceCase{"NearTheImageCornerTheSourceRunsOffTheImage", 0.0f, 0.0f, {500.0f, 400.0f}, -20, -20,
            {312.0f, 212.0f}, {394.0f, 294.0f}}),
    [](const auto& info) { return info.param.name; });

TEST(NudgedMarkerTest, MovesByTheStepAndStopsAtTheOutermostPixelCentres)
{
    const WorldRect image = ImageExtent(40, 20);
    const MarkerPosition moved = NudgedMarker({10.0f, 5.0f}, 0.1f, -1.0f, image);
    EXPECT_FLOAT_EQ(moved.x, 10.1f);
    EXPECT_FLOAT_EQ(moved.y, 4.0f);
    // Unclamped, this would reach (40, -0.5); the outermost centres are 39 and 0.
    const MarkerPosition corner = NudgedMarker({39.0f, 0.5f}, 1.0f, -1.0f, image);
    EXPECT_FLOAT_EQ(corner.x, 39.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);
}

} // namespace
} // namespace imageview
