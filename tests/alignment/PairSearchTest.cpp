#include "alignment/Alignment.h"
#include "alignment/PairSearch.h"
#include "alignment/PatchRegistration.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <ostream>
#include <string>

namespace {

cv::Mat Photo()
{
    const cv::Mat photo = cv::imread(FOTOWELD_TEST_DATA "/chelsea-primary.jpg", cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty());
    return photo;
}

// Maps primary pixels to secondary pixels: a turn of about 3 degrees, a slight zoom, a shift
// and a tilt, as between two hand-held shots.
cv::Matx33d PrimaryToSecondary(double scale)
{
    const cv::Matx33d shape(0.97, -0.05, 9.0, 0.06, 1.01, -6.0, 0.00012, -0.00008, 1.0);
    // The same mapping on a photo `scale` times larger, about pixel centres.
    const cv::Matx33d up(scale, 0, (scale - 1) / 2, 0, scale, (scale - 1) / 2, 0, 0, 1);
    return up * shape * up.inv();
}

// The second shot: the primary seen through `primaryToSecondary`, brighter, with sensor noise.
cv::Mat SecondShot(const cv::Mat& primary, const cv::Matx33d& primaryToSecondary)
{
    cv::Mat warped;
    cv::warpPerspective(primary, warped, primaryToSecondary, primary.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
    cv::Mat noise(warped.size(), CV_16SC3);
    cv::RNG rng(15);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    cv::Mat shot;
    warped.convertTo(shot, CV_16SC3, 1.12, 9.0);
    shot += noise;
    shot.convertTo(shot, CV_8UC3);
    return shot;
}

cv::Point2f Map(const cv::Matx33d& mapping, cv::Point2f point)
{
    const cv::Vec3d mapped = mapping * cv::Vec3d(point.x, point.y, 1.0);
    return {float(mapped[0] / mapped[2]), float(mapped[1] / mapped[2])};
}

// Mean distance, over the primary pixels the secondary covers, between where the pairs'
// merge puts each pixel's secondary content and where it truly belongs.
double MeanMisalignment(const MarkerPairs& pairs, const cv::Matx33d& primaryToSecondary, cv::Size size)
{
    const cv::Mat estimate = EstimateMergeHomography(pairs.primary, pairs.secondary);
    if (estimate.empty())
        return 1e9;
    const cv::Matx33d secondaryToPrimary(estimate);
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < size.height; y += 2) {
        for (int x = 0; x < size.width; x += 2) {
            const cv::Point2f truth = Map(primaryToSecondary, cv::Point2f(float(x), float(y)));
            if (truth.x < 0 || truth.y < 0 || truth.x > size.width - 1 || truth.y > size.height - 1)
                continue;
            sum += cv::norm(Map(secondaryToPrimary, truth) - cv::Point2f(float(x), float(y)));
            ++count;
        }
    }
    return sum / count;
}

struct SearchCase {
    const char* name;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
    double enlargement; // the photo is enlarged this much first
    int reducedLongSide;
};

class FindMarkerPairsTest : public testing::TestWithParam<SearchCase> {};

TEST_P(FindMarkerPairsTest, PairsMergeToWithinHalfAPixelAndSpreadOverTheOverlap)
{
    cv::Mat primary = Photo();
    const double scale = GetParam().enlargement;
    if (scale != 1.0)
        cv::resize(primary, primary, cv::Size(), scale, scale, cv::INTER_CUBIC);
    const cv::Matx33d truth = PrimaryToSecondary(scale);
    const cv::Mat secondary = SecondShot(primary, truth);
    PairSearchOptions options;
    options.reducedLongSide = GetParam().reducedLongSide;

    LogCapture log;
    const PairSearchResult result = FindMarkerPairs(primary, secondary, {}, options);

    ASSERT_EQ(result.failure, PairSearchFailure::None) << PairSearchFailureText(result.failure);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(result.pairs.primary.size(), result.pairs.secondary.size());
    EXPECT_GE(result.pairs.primary.size(), 8u);
    EXPECT_LE(result.pairs.primary.size(), 12u);
    EXPECT_LT(MeanMisalignment(result.pairs, truth, primary.size()), 0.5);
    // Spread: the pairs' outline covers much of the photo, not one corner of it.
    std::vector<cv::Point2f> hull;
    cv::convexHull(result.pairs.primary, hull);
    EXPECT_GT(cv::contourArea(hull), 0.3 * primary.size().area());
}

INSTANTIATE_TEST_SUITE_P(Photos, FindMarkerPairsTest,
                         testing::Values(SearchCase{"AsTheyAre", 1.0, PairSearchOptions().reducedLongSide},
                                         SearchCase{"ReducedForTheSearch", 3.0, 300}),
                         [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(FindMarkerPairsTest, NewPairsKeepAwayFromExistingOnes)
{
    const cv::Mat primary = Photo();
    const cv::Mat secondary = SecondShot(primary, PrimaryToSecondary(1.0));
    const std::vector<cv::Point2f> existing{{60, 40}, {180, 40}, {180, 120}, {60, 120}};
    PairSearchOptions options;
    options.maxPairs = 4;

    const PairSearchResult result = FindMarkerPairs(primary, secondary, existing, options);

    ASSERT_EQ(result.failure, PairSearchFailure::None);
    for (const cv::Point2f& found : result.pairs.primary) {
        for (const cv::Point2f& old : existing)
            EXPECT_GT(cv::norm(found - old), 15.0) << found << " near " << old;
    }
}

cv::Mat Blobs(cv::Size size, int seed)
{
    cv::Mat blobs(size, CV_8UC3);
    cv::RNG rng{uint64(seed)};
    rng.fill(blobs, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(blobs, blobs, cv::Size(), 2.5);
    cv::normalize(blobs, blobs, 0, 255, cv::NORM_MINMAX);
    return blobs;
}

struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    cv::Mat (*secondary)(const cv::Mat& primary);
};

class FindMarkerPairsRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Whatever the reason, nothing is added and the one reason is logged.
TEST_P(FindMarkerPairsRefusalTest, FindsNothingAndSaysWhy)
{
    const cv::Mat primary = Photo();
    LogCapture log;

    const PairSearchResult result = FindMarkerPairs(primary, GetParam().secondary(primary));

    EXPECT_NE(result.failure, PairSearchFailure::None);
    EXPECT_TRUE(result.pairs.primary.empty());
    EXPECT_TRUE(result.pairs.secondary.empty());
    const std::vector<LogCapture::Entry> expected{
        {LogError, std::string("FindMarkerPairs() - ") + PairSearchFailureText(result.failure) + " - no pairs found"}};
    EXPECT_EQ(log.Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FindMarkerPairsRefusalTest,
    testing::Values(RefusalCase{"UnrelatedScene", [](const cv::Mat& primary) { return Blobs(primary.size(), 7); }},
                    RefusalCase{"FlatSecondary",
                                [](const cv::Mat& primary) {
                                    return cv::Mat(primary.size(), CV_8UC3, cv::Scalar(90, 120, 150));
                                }},
                    // A mirror image is no view of the same plane.
                    RefusalCase{"Mirrored",
                                [](const cv::Mat& primary) {
                                    cv::Mat mirrored;
                                    cv::flip(primary, mirrored, 1);
                                    return mirrored;
                                }}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Strong corners of the photo, away from its rim: points a user would mark.
std::vector<cv::Point2f> Corners(const cv::Mat& photo, int count)
{
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::Mat inner = cv::Mat::zeros(grey.size(), CV_8U);
    inner(cv::Rect(30, 30, grey.cols - 60, grey.rows - 60)).setTo(255);
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(grey, corners, count, 0.05, 25, inner);
    return corners;
}

TEST(RefineMarkerPairsTest, HandPairsUpToThreePixelsOffAreBroughtWithinHalfAPixel)
{
    const cv::Mat primary = Photo();
    const cv::Matx33d truth = PrimaryToSecondary(1.0);
    const cv::Mat secondary = SecondShot(primary, truth);
    MarkerPairs pairs;
    pairs.primary = Corners(primary, 8);
    ASSERT_GE(pairs.primary.size(), 6u);
    // Click errors of up to 3 pixels in every direction.
    const std::vector<cv::Point2f> clickErrors{{3, 0}, {-2.1f, 2.1f}, {0, -3}, {1.5f, 1.2f},
                                               {-2.9f, -0.4f}, {0.7f, 2.8f}, {2, -2}, {-1, -1}};
    for (size_t i = 0; i < pairs.primary.size(); ++i)
        pairs.secondary.push_back(Map(truth, pairs.primary[i]) + clickErrors[i]);

    const PairRefinement refinement = RefineMarkerPairs(primary, secondary, pairs);

    EXPECT_TRUE(refinement.unmatched.empty());
    ASSERT_EQ(refinement.secondary.size(), pairs.primary.size());
    for (size_t i = 0; i < pairs.primary.size(); ++i)
        EXPECT_LT(cv::norm(refinement.secondary[i] - Map(truth, pairs.primary[i])), 0.5) << "pair " << i;
}

// The application's photos are R, G, B, A; found and refined pairs are those of the same
// photos in B, G, R.
TEST(RefineMarkerPairsTest, RedGreenBlueAlphaPhotosGiveTheSamePairs)
{
    const cv::Mat primary = Photo();
    const cv::Mat secondary = SecondShot(primary, PrimaryToSecondary(1.0));
    cv::Mat primaryRGBA;
    cv::Mat secondaryRGBA;
    cv::cvtColor(primary, primaryRGBA, cv::COLOR_BGR2RGBA);
    cv::cvtColor(secondary, secondaryRGBA, cv::COLOR_BGR2RGBA);

    const PairSearchResult found = FindMarkerPairs(primary, secondary, {});
    const PairSearchResult foundRGBA = FindMarkerPairs(primaryRGBA, secondaryRGBA, {});
    ASSERT_EQ(found.failure, PairSearchFailure::None);
    EXPECT_EQ(foundRGBA.pairs.primary, found.pairs.primary);
    EXPECT_EQ(foundRGBA.pairs.secondary, found.pairs.secondary);

    MarkerPairs nudged = found.pairs;
    for (cv::Point2f& point : nudged.secondary)
        point += cv::Point2f(1.5f, -1.0f);
    const PairRefinement refined = RefineMarkerPairs(primary, secondary, nudged);
    const PairRefinement refinedRGBA = RefineMarkerPairs(primaryRGBA, secondaryRGBA, nudged);
    EXPECT_EQ(refinedRGBA.secondary, refined.secondary);
    EXPECT_EQ(refinedRGBA.unmatched, refined.unmatched);
}

TEST(RefineMarkerPairsTest, PairsThatCannotBeMatchedStayAndAreNamed)
{
    cv::Mat primary = Photo();
    primary(cv::Rect(0, 0, 60, 60)).setTo(cv::Scalar(80, 80, 80)); // a flat corner
    const cv::Matx33d truth = PrimaryToSecondary(1.0);
    const cv::Mat secondary = SecondShot(primary, truth);
    MarkerPairs pairs;
    pairs.primary = Corners(Photo(), 5);
    ASSERT_EQ(pairs.primary.size(), 5u);
    pairs.primary.push_back({25, 25}); // flat
    pairs.primary.push_back({230, 80}); // its patch leaves the photo
    for (const cv::Point2f& point : pairs.primary)
        pairs.secondary.push_back(Map(truth, point) + cv::Point2f(1, 1));

    const PairRefinement refinement = RefineMarkerPairs(primary, secondary, pairs);

    EXPECT_EQ(refinement.unmatched, (std::vector<int>{5, 6}));
    for (const int stayed : refinement.unmatched)
        EXPECT_EQ(refinement.secondary[size_t(stayed)], pairs.secondary[size_t(stayed)]);
}

struct MismatchCase {
    const char* name;
    friend void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }
    cv::Point2f primaryPoint;
    cv::Point2f guessOffset; // from the true secondary point
    bool noiseSecondary;
    PatchMismatch expected;
};

class MatchPatchTest : public testing::TestWithParam<MismatchCase> {};

TEST_P(MatchPatchTest, Mismatches)
{
    cv::Mat primary = Photo();
    primary(cv::Rect(0, 0, 60, 60)).setTo(cv::Scalar(80, 80, 80));
    const cv::Matx33d truth = PrimaryToSecondary(1.0);
    const cv::Mat secondary = GetParam().noiseSecondary ? Blobs(primary.size(), 3) : SecondShot(primary, truth);
    const cv::Point2f guess = Map(truth, GetParam().primaryPoint) + GetParam().guessOffset;

    const PatchMatch match = MatchPatch(primary, secondary, GetParam().primaryPoint, guess, truth.inv());

    EXPECT_EQ(match.mismatch, GetParam().expected);
    ASSERT_EQ(match.secondary.has_value(), GetParam().expected == PatchMismatch::None);
    if (match.secondary) {
        EXPECT_LT(cv::norm(*match.secondary - Map(truth, GetParam().primaryPoint)), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchPatchTest,
    testing::Values(MismatchCase{"Matched", {120, 80}, {2, -2}, false, PatchMismatch::None},
                    MismatchCase{"FlatTexture", {28, 28}, {0, 0}, false, PatchMismatch::FlatTexture},
                    MismatchCase{"PrimaryPatchLeavesThePhoto", {8, 80}, {0, 0}, false, PatchMismatch::OutsideOverlap},
                    MismatchCase{"SearchLeavesTheSecondary", {225, 80}, {0, 0}, false, PatchMismatch::OutsideOverlap},
                    MismatchCase{"GuessTooFarOff", {120, 80}, {9.5f, 0}, false, PatchMismatch::TooFarOff},
                    MismatchCase{"UnrelatedSecondary", {120, 80}, {0, 0}, true, PatchMismatch::NoMatch}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return info.param.name; });

TEST(MeasurePairErrorsTest, WrongPairHasItsErrorAndIsRejected)
{
    const cv::Matx33d truth = PrimaryToSecondary(1.0);
    MarkerPairs pairs;
    // From 8 pairs on, the fit leaves out a pair that the others do not bear out.
    pairs.primary = {{20, 20}, {200, 25}, {210, 140}, {30, 130}, {120, 80}, {70, 60}, {160, 110}, {100, 30}, {50, 100}};
    for (const cv::Point2f& point : pairs.primary)
        pairs.secondary.push_back(Map(truth, point));
    pairs.secondary[4] += cv::Point2f(6, 8); // 10 pixels off

    const std::optional<PairErrors> errors = MeasurePairErrors(pairs);

    ASSERT_TRUE(errors);
    ASSERT_EQ(errors->errors.size(), pairs.primary.size());
    for (size_t i = 0; i < pairs.primary.size(); ++i) {
        EXPECT_EQ(errors->kept[i], i != 4) << "pair " << i;
        EXPECT_NEAR(errors->errors[i], i == 4 ? 10.0 : 0.0, 0.05) << "pair " << i;
    }
    // The pair left out does not count towards what the merge is expected to be off by.
    EXPECT_NEAR(errors->expectedMisalignment, 0.0, 0.05);
}

// Each pair is checked against the fit of the others: a pair 2 pixels off shows those 2
// pixels and is named the worst, though a corner pair, right but far from the rest, shows
// more. With 4 pairs the fit needs every one of them.
TEST(MeasurePairErrorsTest, EachPairIsCheckedAgainstTheOthers)
{
    const cv::Matx33d truth = PrimaryToSecondary(1.0);
    MarkerPairs pairs;
    pairs.primary = {{20, 20}, {210, 25}, {215, 140}, {25, 135}, {120, 80}, {110, 30}};
    for (const cv::Point2f& point : pairs.primary)
        pairs.secondary.push_back(Map(truth, point));
    pairs.secondary[4] += cv::Point2f(1.2f, -1.6f);

    const std::optional<PairErrors> six = MeasurePairErrors(pairs);

    ASSERT_TRUE(six);
    EXPECT_EQ(six->kept, std::vector<bool>(6, true));
    EXPECT_NEAR(six->errors[4], 2.0, 1e-3);
    EXPECT_GT(six->errors[2], 2.0f);
    EXPECT_EQ(six->worstPair, 4);
    double squares = 0.0;
    for (const float error : six->errors)
        squares += double(error) * error;
    EXPECT_NEAR(six->expectedMisalignment, std::sqrt(squares / 6), 1e-3);

    pairs.primary.resize(4);
    pairs.secondary.resize(4);
    const std::optional<PairErrors> four = MeasurePairErrors(pairs);
    ASSERT_TRUE(four);
    for (const float error : four->errors)
        EXPECT_LT(error, 0.0f);
    EXPECT_LT(four->expectedMisalignment, 0.0f);
    EXPECT_EQ(four->worstPair, -1);
}

TEST(MeasurePairErrorsTest, NoMappingNoErrors)
{
    const MarkerPairs three{{{0, 0}, {9, 0}, {0, 9}}, {{1, 1}, {10, 1}, {1, 10}}};
    EXPECT_FALSE(MeasurePairErrors(three));
    const MarkerPairs uneven{{{0, 0}, {9, 0}, {0, 9}, {9, 9}}, {{1, 1}, {10, 1}, {1, 10}}};
    EXPECT_FALSE(MeasurePairErrors(uneven));
}

} // namespace
