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

cv::Mat ReadPhoto(const char* name)
{
    const cv::Mat photo = cv::imread(std::string(FOTOWELD_TEST_DATA "/") + name, cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty()) << name;
    return photo;
}

cv::Mat Photo()
{
    return ReadPhoto("chelsea-primary.jpg");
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

cv::Mat Warped(const cv::Mat& primary, const cv::Matx33d& primaryToSecondary)
{
    cv::Mat warped;
    cv::warpPerspective(primary, warped, primaryToSecondary, primary.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
    return warped;
}

// Sensor noise of `deviation` grey levels, the same in every run.
cv::Mat Noisy(const cv::Mat& shot, double deviation, int seed)
{
    cv::Mat noise(shot.size(), CV_16SC3);
    cv::RNG rng{uint64(seed)};
    rng.fill(noise, cv::RNG::NORMAL, 0, deviation);
    cv::Mat noisy;
    shot.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    return noisy;
}

// The second shot: the primary seen through `primaryToSecondary`, brighter, with sensor noise.
cv::Mat SecondShot(const cv::Mat& primary, const cv::Matx33d& primaryToSecondary)
{
    cv::Mat brighter;
    Warped(primary, primaryToSecondary).convertTo(brighter, CV_8UC3, 1.12, 9.0);
    return Noisy(brighter, 3.0, 15);
}

cv::Point2f Map(const cv::Matx33d& mapping, cv::Point2f point)
{
    const cv::Vec3d mapped = mapping * cv::Vec3d(point.x, point.y, 1.0);
    return {float(mapped[0] / mapped[2]), float(mapped[1] / mapped[2])};
}

// Mean distance, over the primary pixels the secondary covers, between where the pairs'
// merge puts each pixel's secondary content and where it truly belongs.
double MeanMisalignment(const MarkerPairs& pairs, const cv::Matx33d& primaryToSecondary, cv::Size size,
                        cv::Size secondarySize)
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
            if (truth.x < 0 || truth.y < 0 || truth.x > secondarySize.width - 1 || truth.y > secondarySize.height - 1)
                continue;
            sum += cv::norm(Map(secondaryToPrimary, truth) - cv::Point2f(float(x), float(y)));
            ++count;
        }
    }
    return sum / count;
}

// A pair of photos whose true mapping is known.
struct ShotPair {
    cv::Mat primary;
    cv::Mat secondary;
    cv::Matx33d primaryToSecondary;
};

// A real photo and a second shot of it through a known mapping, changed as `alter` says.
ShotPair MadePair(const char* photo, double enlargement, void (*alter)(ShotPair&))
{
    ShotPair pair;
    pair.primary = ReadPhoto(photo);
    if (enlargement != 1.0)
        cv::resize(pair.primary, pair.primary, cv::Size(), enlargement, enlargement, cv::INTER_CUBIC);
    pair.primaryToSecondary = PrimaryToSecondary(enlargement);
    alter(pair);
    return pair;
}

// Blurs the part of both shots' scene outside `sharp` (primary pixels) as a shallow depth of
// field does, before the second shot is taken.
void KeepSharpOnly(ShotPair& pair, cv::Rect sharp)
{
    cv::Mat blurred;
    cv::GaussianBlur(pair.primary, blurred, cv::Size(), 6.0);
    pair.primary(sharp).copyTo(blurred(sharp));
    pair.primary = blurred;
}

struct SearchCase {
    const char* name;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
    ShotPair (*make)();
    int reducedLongSide;
    // The least share of the photo the pairs' outline covers: less where only part of it is
    // textured, or seen in both shots.
    double spread = 0.25;
};

class FindMarkerPairsTest : public testing::TestWithParam<SearchCase> {};

// The kinds of photo pair Find pairs must hold on. The merge of the pairs lines up to within
// 0.3 pixels on average, and the misalignment the pairs themselves predict is within a factor
// of 2 of that, or both are under a tenth of a pixel, where no one sees the difference.
TEST_P(FindMarkerPairsTest, PairsMergeToWithinAThirdOfAPixelAndSpreadOverTheOverlap)
{
    const ShotPair shots = GetParam().make();
    PairSearchOptions options;
    options.reducedLongSide = GetParam().reducedLongSide;

    LogCapture log;
    const PairSearchResult result = FindMarkerPairs(shots.primary, shots.secondary, {}, options);

    ASSERT_EQ(result.failure, PairSearchFailure::None) << PairSearchFailureText(result.failure);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(result.pairs.primary.size(), result.pairs.secondary.size());
    EXPECT_GE(result.pairs.primary.size(), 8u);
    EXPECT_LE(result.pairs.primary.size(), 12u);
    const double misalignment =
        MeanMisalignment(result.pairs, shots.primaryToSecondary, shots.primary.size(), shots.secondary.size());
    EXPECT_LT(misalignment, 0.3);
    const std::optional<PairErrors> errors = MeasurePairErrors(result.pairs);
    ASSERT_TRUE(errors);
    EXPECT_LE(errors->expectedMisalignment, 2.0 * std::max(misalignment, 0.1)) << "true " << misalignment;
    EXPECT_GE(errors->expectedMisalignment, 0.5 * misalignment) << "true " << misalignment;
    // Spread: the pairs' outline covers much of the photo, not one corner of it.
    std::vector<cv::Point2f> hull;
    cv::convexHull(result.pairs.primary, hull);
    EXPECT_GT(cv::contourArea(hull), GetParam().spread * shots.primary.size().area());
}

ShotPair Leuven(void (*alter)(ShotPair&), double enlargement = 1.0)
{
    return MadePair("leuven.jpg", enlargement, alter);
}

void TakeSecondShot(ShotPair& pair)
{
    pair.secondary = SecondShot(pair.primary, pair.primaryToSecondary);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FindMarkerPairsTest,
    testing::Values(
        SearchCase{"Cat", [] { return MadePair("chelsea-primary.jpg", 1.0, TakeSecondShot); },
                   PairSearchOptions().reducedLongSide},
        // Cobbles, brick and sky as they are.
        SearchCase{"Street", [] { return Leuven(TakeSecondShot); }, PairSearchOptions().reducedLongSide},
        // Only the right third in focus, the rest blurred.
        SearchCase{"TextureInAThird",
                   [] {
                       return Leuven([](ShotPair& pair) {
                           KeepSharpOnly(pair, cv::Rect(pair.primary.cols * 2 / 3, 0, pair.primary.cols / 3,
                                                        pair.primary.rows));
                           TakeSecondShot(pair);
                       });
                   },
                   PairSearchOptions().reducedLongSide, 0.12},
        // Sky and the upper half blurred to smooth gradients.
        SearchCase{"LargeSmoothAreas",
                   [] {
                       return Leuven([](ShotPair& pair) {
                           KeepSharpOnly(pair, cv::Rect(0, pair.primary.rows / 2, pair.primary.cols,
                                                        pair.primary.rows - pair.primary.rows / 2));
                           TakeSecondShot(pair);
                       });
                   },
                   PairSearchOptions().reducedLongSide},
        SearchCase{"HighIsoNoise",
                   [] {
                       return Leuven([](ShotPair& pair) {
                           pair.secondary = Noisy(Warped(pair.primary, pair.primaryToSecondary), 12.0, 3);
                           pair.primary = Noisy(pair.primary, 12.0, 4);
                       });
                   },
                   PairSearchOptions().reducedLongSide},
        // Darker, warmer and of another tone curve.
        SearchCase{"ExposureAndWhiteBalance",
                   [] {
                       return Leuven([](ShotPair& pair) {
                           cv::Mat shot;
                           Warped(pair.primary, pair.primaryToSecondary).convertTo(shot, CV_32FC3, 1.0 / 255);
                           cv::pow(shot, 1.3, shot);
                           cv::multiply(shot, cv::Scalar(0.55, 0.7, 0.95), shot);
                           shot.convertTo(pair.secondary, CV_8UC3, 255);
                       });
                   },
                   PairSearchOptions().reducedLongSide},
        // The street's plane seen from 40 degrees aside: the camera turned about its vertical axis.
        SearchCase{"ViewpointFortyDegreesAside",
                   [] {
                       return Leuven([](ShotPair& pair) {
                           const double focal = pair.primary.cols;
                           const cv::Point2d centre((pair.primary.cols - 1) / 2.0, (pair.primary.rows - 1) / 2.0);
                           const cv::Matx33d camera(focal, 0, centre.x, 0, focal, centre.y, 0, 0, 1);
                           const double angle = 40.0 * CV_PI / 180.0;
                           const cv::Matx33d turn(std::cos(angle), 0, std::sin(angle), 0, 1, 0, -std::sin(angle), 0,
                                                  std::cos(angle));
                           pair.primaryToSecondary = camera * turn * camera.inv();
                           TakeSecondShot(pair);
                       });
                   },
                   PairSearchOptions().reducedLongSide, 0.07},
        // A photo eight times as large as the copy the points are found on, as 100 megapixels are,
        // and as soft at the scale of its pixels as such photos are.
        SearchCase{"EightTimesTheSearchCopy",
                   [] {
                       return Leuven(
                           [](ShotPair& pair) {
                               cv::GaussianBlur(pair.primary, pair.primary, cv::Size(), 3.0);
                               TakeSecondShot(pair);
                           },
                           4.0);
                   },
                   200},
        SearchCase{"ThreeTimesTheSearchCopy", [] { return MadePair("chelsea-primary.jpg", 3.0, TakeSecondShot); },
                   240}),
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

// The layouts the application keeps its photos in: 8-bit R, G, B, A and 16-bit B, G, R.
struct LayoutCase {
    const char* name;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
    bool redGreenBlueAlpha;
    int depth;
    double tolerance; // pixels
};

cv::Mat InLayout(const cv::Mat& blueGreenRed, const LayoutCase& layout)
{
    cv::Mat photo = blueGreenRed;
    if (layout.redGreenBlueAlpha)
        cv::cvtColor(blueGreenRed, photo, cv::COLOR_BGR2RGBA);
    if (layout.depth == CV_16U)
        photo.convertTo(photo, CV_16U, 257.0);
    return photo;
}

void ExpectSamePlaces(const std::vector<cv::Point2f>& placed, const std::vector<cv::Point2f>& expected, double tolerance)
{
    ASSERT_EQ(placed.size(), expected.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_LE(cv::norm(placed[i] - expected[i]), tolerance) << "pair " << i;
}

class PairLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Found and refined pairs are those of the same photos in 8-bit B, G, R: 16-bit photos are
// searched on 8-bit copies and placed on their own samples scaled to 8 bits.
TEST_P(PairLayoutTest, FoundAndRefinedPairsAreThoseOfTheEightBitPhotos)
{
    const cv::Mat primary = Photo();
    const cv::Mat secondary = SecondShot(primary, PrimaryToSecondary(1.0));
    const cv::Mat primaryInLayout = InLayout(primary, GetParam());
    const cv::Mat secondaryInLayout = InLayout(secondary, GetParam());

    const PairSearchResult found = FindMarkerPairs(primary, secondary, {});
    const PairSearchResult foundInLayout = FindMarkerPairs(primaryInLayout, secondaryInLayout, {});
    ASSERT_EQ(found.failure, PairSearchFailure::None);
    ASSERT_EQ(foundInLayout.failure, PairSearchFailure::None);
    EXPECT_EQ(foundInLayout.pairs.primary, found.pairs.primary);
    ExpectSamePlaces(foundInLayout.pairs.secondary, found.pairs.secondary, GetParam().tolerance);

    MarkerPairs nudged = found.pairs;
    for (cv::Point2f& point : nudged.secondary)
        point += cv::Point2f(1.5f, -1.0f);
    const PairRefinement refined = RefineMarkerPairs(primary, secondary, nudged);
    const PairRefinement refinedInLayout = RefineMarkerPairs(primaryInLayout, secondaryInLayout, nudged);
    ExpectSamePlaces(refinedInLayout.secondary, refined.secondary, GetParam().tolerance);
    EXPECT_EQ(refinedInLayout.unmatched, refined.unmatched);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PairLayoutTest,
                         testing::Values(LayoutCase{"RedGreenBlueAlpha", true, CV_8U, 0.0},
                                         LayoutCase{"SixteenBitBlueGreenRed", false, CV_16U, 0.01}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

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
