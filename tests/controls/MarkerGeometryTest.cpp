/*
 * Checks which marker a point hits, and how a marker's position carries over to an image of
 * another size. The hit cases share one set of markers and vary the point and the zoom. The
 * partner tests chain ToRelative and FromRelative, with ImageExtent supplying the rectangle on
 * both sides.
 */
#include "controls/MarkerGeometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace imageview {
namespace {

// HitMarker accepts a vector of this local type, so it is a template that needs no more of a
// marker than x and y.
struct TestMarker {
    float x;
    float y;
};

struct HitCase {
    std::string name;
    double zoom;
    float pointX;
    float pointY;
    // Index into the marker vector, or -1 when the point hits nothing.
    int hit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of HitCase.
void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << c.name;
}

class HitMarkerTest : public testing::TestWithParam<HitCase> {};

// Markers 0 and 1 overlap around (100, 100); marker 2 stands alone at (200, 50).
TEST_P(HitMarkerTest, FourClientPixelSquareAtTheZoom)
{
    const std::vector<TestMarker> markers{{100, 100}, {102, 101}, {200, 50}};
    const HitCase& c = GetParam();
    EXPECT_EQ(HitMarker(markers, c.pointX, c.pointY, c.zoom), c.hit);
}

// The square reaches 4 / zoom image pixels from the marker's centre, edges included: 1 at zoom 4,
// 8 at zoom 0.5. At (105, 104) marker 0 ends at x = 104, so marker 1 is hit.
INSTANTIATE_TEST_SUITE_P(
    Points, HitMarkerTest,
    testing::Values(HitCase{"OnTheCentre", 1.0, 200, 50, 2},
                    HitCase{"OverlapLowerIndexWins", 1.0, 101, 100.5f, 0},
                    HitCase{"OnlySecondOfTheOverlap", 1.0, 105, 104, 1},
                    HitCase{"CornerIncluded", 1.0, 204, 46, 2},
                    HitCase{"OppositeCornerIncluded", 1.0, 196, 54, 2},
                    HitCase{"JustOutside", 1.0, 204.01f, 50, -1},
                    HitCase{"ZoomedInSquareShrinks", 4.0, 201.01f, 50, -1},
                    HitCase{"ZoomedInEdgeIncluded", 4.0, 201, 49, 2},
                    HitCase{"ZoomedOutSquareGrows", 0.5, 207.9f, 57.9f, 2},
                    HitCase{"ZoomedOutOutside", 0.5, 208.1f, 50, -1}),
    [](const auto& info) { return info.param.name; });

TEST(HitMarkerTest, NoMarkersNoHit)
{
    EXPECT_EQ(HitMarker(std::vector<TestMarker>{}, 0, 0, 1.0), -1);
}

TEST(MarkerPartnerTest, PartnerMarkerAtTheSameRelativePosition)
{
    const WorldRect left = ImageExtent(1000, 500);
    const WorldRect right = ImageExtent(400, 300);
    const RelativePosition relative = ToRelative({250, 100}, left);
    EXPECT_FLOAT_EQ(relative.x, 0.25f);
    EXPECT_FLOAT_EQ(relative.y, 0.2f);
    const MarkerPosition partner = FromRelative(relative, right);
    EXPECT_FLOAT_EQ(partner.x, 100.0f);
    EXPECT_FLOAT_EQ(partner.y, 60.0f);
}

TEST(MarkerPartnerTest, LastPixelOfALargerImageLandsBeyondTheLastPixelCentreOfASmallerOne)
{
    // 999 / 1000 * 10 = 9.99 and 499 / 500 * 5 = 4.99: the result isn't held to the last centres,
    // 9 and 4.
    const MarkerPosition partner =
        FromRelative(ToRelative({999, 499}, ImageExtent(1000, 500)), ImageExtent(10, 5));
    EXPECT_GT(partner.x, 9.0f);
    EXPECT_LT(partner.x, 10.0f);
    EXPECT_GT(partner.y, 4.0f);
    EXPECT_LT(partner.y, 5.0f);
}

TEST(MarkerPartnerTest, ImageWithoutPixelsGivesZero)
{
    // The extent counts pixels as last - first + 1, here 0, so a plain division would not give 0.
    const RelativePosition relative = ToRelative({5, 5}, WorldRect{0, 0, -1, -1});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
}

TEST(MarkerPartnerTest, RoundTripBetweenImagesOfTheSameSize)
{
    const WorldRect rect = ImageExtent(640, 480);
    for (const MarkerPosition position :
         {MarkerPosition{0, 0}, MarkerPosition{319.5f, 17.25f}, MarkerPosition{639, 479}}) {
        const MarkerPosition back = FromRelative(ToRelative(position, rect), rect);
        EXPECT_NEAR(back.x, position.x, 1e-3f);
        EXPECT_NEAR(back.y, position.y, 1e-3f);
    }
}

} // namespace
} // namespace imageview
