#include "alignment/Alignment.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

const cv::Size Frame(1200, 800);

// Secondary pixels to primary pixels: a turn, a zoom, a shift and a tilt, as between two
// hand-held shots.
const cv::Matx33d Truth(0.98, -0.06, 35.0, 0.05, 1.02, -20.0, 0.00004, -0.00003, 1.0);

cv::Point2f Map(const cv::Matx33d& mapping, cv::Point2f point)
{
    const cv::Vec3d mapped = mapping * cv::Vec3d(point.x, point.y, 1.0);
    return {float(mapped[0] / mapped[2]), float(mapped[1] / mapped[2])};
}

// Mean distance over the secondary frame between where `estimate` and the truth put a pixel.
double Misalignment(const cv::Mat& estimate)
{
    const cv::Matx33d mapping(estimate);
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < Frame.height; y += 40) {
        for (int x = 0; x < Frame.width; x += 40) {
            const cv::Point2f pixel{float(x), float(y)};
            sum += cv::norm(Map(mapping, pixel) - Map(Truth, pixel));
            ++count;
        }
    }
    return sum / count;
}

struct Pairs {
    std::vector<cv::Point2f> primary;
    std::vector<cv::Point2f> secondary;
};

// Pairs spread at random over the frame, each marker clicked `clickError` pixels (standard
// deviation along each axis) off the true spot.
Pairs HandPairs(cv::RNG& rng, int count, double clickError)
{
    Pairs pairs;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f secondary(rng.uniform(0.0f, float(Frame.width)), rng.uniform(0.0f, float(Frame.height)));
        const cv::Point2f primary = Map(Truth, secondary);
        const auto click = [&] { return cv::Point2f(float(rng.gaussian(clickError)), float(rng.gaussian(clickError))); };
        pairs.secondary.push_back(secondary + click());
        pairs.primary.push_back(primary + click());
    }
    return pairs;
}

double LeastSquaresMisalignment(const Pairs& pairs)
{
    return Misalignment(cv::findHomography(pairs.secondary, pairs.primary, 0));
}

struct HandCase {
    const char* name;
    friend void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }
    int pairs;
    double clickError; // pixels
};

class MergeFitHandPairsTest : public testing::TestWithParam<HandCase> {};

// Every good pair counts: over many trials the merge is as close as the least-squares fit of
// the same pairs (the robust step may leave out a good pair now and then).
TEST_P(MergeFitHandPairsTest, AlignsAsWellAsTheLeastSquaresFitOfThePairs)
{
    cv::RNG rng(29 + GetParam().pairs);
    double merge = 0.0;
    double leastSquares = 0.0;
    for (int trial = 0; trial < 100; ++trial) {
        const Pairs pairs = HandPairs(rng, GetParam().pairs, GetParam().clickError);
        const cv::Mat estimate = EstimateMergeHomography(pairs.primary, pairs.secondary);
        ASSERT_FALSE(estimate.empty());
        merge += Misalignment(estimate);
        leastSquares += LeastSquaresMisalignment(pairs);
    }
    EXPECT_LE(merge, 1.2 * leastSquares) << "mean " << merge / 100 << " px against " << leastSquares / 100;
}

INSTANTIATE_TEST_SUITE_P(Pairs, MergeFitHandPairsTest,
                         testing::Values(HandCase{"Four", 4, 0.5}, HandCase{"Five", 5, 1.0}, HandCase{"Six", 6, 0.7},
                                         HandCase{"Seven", 7, 0.5}, HandCase{"Eight", 8, 0.7},
                                         HandCase{"Ten", 10, 1.0}, HandCase{"Twelve", 12, 0.5}),
                         [](const testing::TestParamInfo<HandCase>& info) { return info.param.name; });

TEST(MergeFitTest, APairFortyPixelsOffAmongTenIsLeftOutAndTheRestFitted)
{
    cv::RNG rng(40);
    Pairs pairs = HandPairs(rng, 10, 0.7);
    pairs.primary[3] += cv::Point2f(24, 32);
    Pairs good = pairs;
    good.primary.erase(good.primary.begin() + 3);
    good.secondary.erase(good.secondary.begin() + 3);

    std::vector<uchar> kept;
    const cv::Mat estimate = EstimateMergeHomography(pairs.primary, pairs.secondary, kept);

    ASSERT_FALSE(estimate.empty());
    const std::vector<uchar> expected{1, 1, 1, 0, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(kept, expected);
    EXPECT_NEAR(Misalignment(estimate), LeastSquaresMisalignment(good), 1e-3);
}

// Among many pairs, a third of them far off (as a search's mismatches are): every wrong pair
// is left out and the good ones fitted (the pruning may leave out a good pair now and then).
TEST(MergeFitTest, AThirdOfManyPairsFarOffIsLeftOutAndTheRestFitted)
{
    cv::RNG rng(300);
    Pairs pairs = HandPairs(rng, 90, 0.7);
    std::vector<std::size_t> wrong;
    for (std::size_t i = 0; i < pairs.primary.size(); i += 3) {
        pairs.primary[i] += cv::Point2f(rng.uniform(10.0f, 300.0f), rng.uniform(-300.0f, -10.0f));
        wrong.push_back(i);
    }

    std::vector<uchar> kept;
    const cv::Mat estimate = EstimateMergeHomography(pairs.primary, pairs.secondary, kept);

    ASSERT_FALSE(estimate.empty());
    ASSERT_EQ(kept.size(), pairs.primary.size());
    for (const std::size_t i : wrong)
        EXPECT_EQ(kept[i], 0) << "pair " << i;
    EXPECT_GE(std::count(kept.begin(), kept.end(), uchar(1)), std::ptrdiff_t(pairs.primary.size() - wrong.size() - 2));
    EXPECT_LT(Misalignment(estimate), 0.5);
}

struct ShapeCase {
    const char* name;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
    std::vector<cv::Point2f> secondary; // the primary points are their true images
    bool fitted;
};

class MergeFitShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(MergeFitShapeTest, FitsOnlyPairsThatFixAMapping)
{
    std::vector<cv::Point2f> primary;
    for (const cv::Point2f& point : GetParam().secondary)
        primary.push_back(Map(Truth, point));
    std::vector<uchar> kept;
    const cv::Mat estimate = EstimateMergeHomography(primary, GetParam().secondary, kept);
    ASSERT_EQ(!estimate.empty(), GetParam().fitted);
    if (GetParam().fitted) {
        EXPECT_LT(Misalignment(estimate), 1e-3);
        EXPECT_EQ(kept, std::vector<uchar>(primary.size(), 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MergeFitShapeTest,
    testing::Values(ShapeCase{"ThreeOfFourInALine", {{100, 100}, {400, 300}, {700, 500}, {900, 100}}, false},
                    ShapeCase{"FiveInALine", {{0, 0}, {100, 50}, {200, 100}, {300, 150}, {400, 200}}, false},
                    ShapeCase{"ThreeOfFiveInALine", {{100, 100}, {400, 300}, {700, 500}, {900, 100}, {200, 700}}, true},
                    ShapeCase{"FourCorners", {{0, 0}, {1199, 0}, {1199, 799}, {0, 799}}, true}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

} // namespace
