#include "controls/PeepholeStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A 200 x 160 image: its pixels' outer corners are (-0.5, -0.5) and (199.5, 159.5).
constexpr float ImageWidth = 200.0f;
constexpr float ImageHeight = 160.0f;
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

struct StrokeCase {
    const char* name;
    friend void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }
    PeepholeStroke stroke;
    bool drawn;
    bool coversImage;
    float largestWidth; // the drawn width is at most this
};

class StrokeOnImageTest : public testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeOnImageTest, DrawsWhatTheImageCanShowAtTheCostOfItsPixels)
{
    const StrokeCase& c = GetParam();
    const std::optional<PeepholeStroke> drawn = StrokeOnImage(c.stroke, ImageWidth, ImageHeight);
    ASSERT_EQ(drawn.has_value(), c.drawn);
    EXPECT_EQ(CoversImage(c.stroke, ImageWidth, ImageHeight), c.coversImage);
    if (!drawn)
        return;
    EXPECT_LE(drawn->width, c.largestWidth);
    EXPECT_EQ(drawn->paint, c.stroke.paint);
    // What is drawn stays near the image, so no coordinate makes the rasterizer's work grow.
    for (const float x : {drawn->x1, drawn->x2})
        EXPECT_LE(std::abs(x - ImageWidth / 2), ImageWidth / 2 + drawn->width / 2 + 3) << x;
    for (const float y : {drawn->y1, drawn->y2})
        EXPECT_LE(std::abs(y - ImageHeight / 2), ImageHeight / 2 + drawn->width / 2 + 3) << y;
    // A stroke that covers the image still does once bounded.
    EXPECT_EQ(CoversImage(*drawn, ImageWidth, ImageHeight), c.coversImage);
}

// The farthest corner of the image from its centre is 128.8 pixels away.
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeOnImageTest,
    testing::Values(StrokeCase{"Ordinary", {10, 10, 50, 40, 12, true}, true, false, 12},
        StrokeCase{"MillionPixelsWideInTheMiddle", {100, 80, 100, 80, 1e6f, true}, true, true, 2 * (128.8f + 2) + 2},
        StrokeCase{"InfinitelyWide", {100, 80, 120, 80, Infinity, false}, true, true, 2 * (128.8f + 2) + 2},
        StrokeCase{"WideButNotCovering", {-50, 80, -50, 80, 150, true}, true, false, 150},
        StrokeCase{"FarOutside", {5000, 5000, 6000, 5000, 10, true}, false, false, 0},
        StrokeCase{"CrossingFromFarAway", {-1e9f, 80, 1e9f, 80, 10, true}, true, false, 10},
        StrokeCase{"NotANumber", {NotANumber, 80, 10, 80, 10, true}, false, false, 0},
        StrokeCase{"WidthNotANumber", {10, 80, 10, 80, NotANumber, true}, false, false, 0},
        StrokeCase{"InfiniteEnd", {10, 80, Infinity, 80, 10, true}, false, false, 0}),
    [](const testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

TEST(FirstVisibleStroke, StartsAtTheLastStrokeThatCoversTheImage)
{
    const PeepholeStroke small{10, 10, 20, 20, 5, true};
    const PeepholeStroke covering{100, 80, 100, 80, 1e6f, false};
    EXPECT_EQ(FirstVisibleStroke({}, ImageWidth, ImageHeight), 0u);
    EXPECT_EQ(FirstVisibleStroke({small, small}, ImageWidth, ImageHeight), 0u);
    EXPECT_EQ(FirstVisibleStroke({small, covering, small, covering, small}, ImageWidth, ImageHeight), 3u);
    EXPECT_EQ(FirstVisibleStroke({small, covering}, ImageWidth, ImageHeight), 1u);
}

// The replay's cost is the rows each stroke reaches on the image (its half width and the
// anti-aliased rim beyond its end points) and a setup for every stroke, however little it draws.
TEST(StrokeReplayRows, CountsTheImageRowsOfEveryVisibleStroke)
{
    const PeepholeStroke level{10, 50, 90, 50, 6, true};     // rows 45 to 55
    const PeepholeStroke steep{30, 20, 40, 100, 2, true};    // rows 17 to 103
    const PeepholeStroke atTheTop{30, 0, 60, 0, 10, false};  // rows 0 to 7, the rest is off the image
    const PeepholeStroke outside{5000, 5000, 6000, 5000, 10, true};
    const PeepholeStroke covering{100, 80, 100, 80, 1e6f, true}; // every row
    const std::uint64_t setup = StrokeSetupRows;
    const struct {
        std::vector<PeepholeStroke> strokes;
        std::uint64_t rows;
    } cases[] = {
        {{}, 0},
        {{level}, setup + 10},
        {{steep}, setup + 86},
        {{atTheTop}, setup + 7},
        {{outside}, setup},
        {{level, steep, atTheTop}, 3 * setup + 10 + 86 + 7},
        {{steep, steep, covering, level}, 2 * setup + 160 + 10}, // what the covering stroke paints over costs nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrokeReplayRows(c.strokes, ImageWidth, ImageHeight), c.rows) << c.strokes.size() << " strokes";
}

} // namespace
