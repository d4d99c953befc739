#include "controls/LinkedView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace imageview {
namespace {

TEST(LinkedViewTest, RelativeMappingKeepsTheFractionsAndTheDetailSize)
{
    // From 240 x 160 to 120 x 80: half the pixels, so half the zoom shows a detail as large.
    const ViewPlace place = MapViewPlace({60.0f, 40.0f, 3.0}, RelativeMapping(240, 160, 120, 80));
    EXPECT_FLOAT_EQ(place.x, 30.0f);
    EXPECT_FLOAT_EQ(place.y, 20.0f);
    EXPECT_DOUBLE_EQ(place.zoom, 6.0);
}

TEST(LinkedViewTest, AHomographyMapsTheCentreAndScalesTheZoomByItsLocalScale)
{
    // Turned by 30 degrees, twice as large and shifted: the local scale is 2 everywhere.
    const double c = 2.0 * std::cos(M_PI / 6.0);
    const double s = 2.0 * std::sin(M_PI / 6.0);
    const Mapping similarity{c, -s, 10.0, s, c, -5.0, 0.0, 0.0, 1.0};
    const ViewPlace place = MapViewPlace({100.0f, 50.0f, 1.0}, similarity);
    EXPECT_NEAR(place.x, c * 100.0 - s * 50.0 + 10.0, 1e-3);
    EXPECT_NEAR(place.y, s * 100.0 + c * 50.0 - 5.0, 1e-3);
    EXPECT_NEAR(place.zoom, 0.5, 1e-9);

    // A perspective term: where w grows, the mapped image shrinks, so the zoom grows.
    const Mapping perspective{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.001, 0.0, 1.0};
    const ViewPlace far = MapViewPlace({1000.0f, 0.0f, 1.0}, perspective);
    EXPECT_NEAR(far.x, 500.0f, 1e-3);
    // There w = 2: du/dx = 1 / w^2, dv/dy = 1 / w, so the determinant is 1/8.
    EXPECT_NEAR(far.zoom, std::sqrt(8.0), 1e-9);
}

TEST(LinkedViewTest, AMappingThatFoldsOrSendsTheCentreAwayLeavesThePlace)
{
    const ViewPlace from{100.0f, 50.0f, 2.0};
    const Mapping toInfinity{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, -0.01, 0.0, 1.0}; // w = 0 at x = 100
    const Mapping mirror{-1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    for (const Mapping& mapping : {toInfinity, mirror}) {
        const ViewPlace place = MapViewPlace(from, mapping);
        EXPECT_EQ(place.x, from.x);
        EXPECT_EQ(place.zoom, from.zoom);
    }
}

} // namespace
} // namespace imageview
