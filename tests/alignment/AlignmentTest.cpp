#include "alignment/Alignment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

const cv::Vec3b BorderColour(255, 0, 0);
const cv::Vec3b Black(0, 0, 0);
// Validity mask values.
constexpr uchar Valid = 255;
constexpr uchar Invalid = 0;

// Smooth colours, so that warping twice loses little, and green is never 0, so no
// pixel is the border colour.
cv::Mat SmoothImage(int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(40 + 2 * x), static_cast<uchar>(60 + 2 * y),
                                                  static_cast<uchar>(100 + x + y));
    }
    return image;
}

cv::Mat Uniform(int width, int height, cv::Vec3b colour)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
}

std::vector<cv::Point2f> Corners(float width, float height)
{
    return {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}};
}

std::vector<cv::Point2f> Shifted(std::vector<cv::Point2f> points, cv::Point2f offset)
{
    for (cv::Point2f& point : points)
        point += offset;
    return points;
}

struct Results {
    cv::Mat primaryCopy;
    cv::Mat alignedSecondary;
    cv::Mat validityMask;
    cv::Mat homography;
};

bool Align(const cv::Mat& primary, const cv::Mat& secondary, const std::vector<cv::Point2f>& primaryPoints,
           const std::vector<cv::Point2f>& secondaryPoints, Results& results)
{
    return AlignImages(primary, secondary, primaryPoints, secondaryPoints, results.primaryCopy,
                       results.alignedSecondary, results.validityMask, &results.homography);
}

TEST(AlignImagesTest, SecondaryMadeByAKnownHomographyIsWarpedBack)
{
    const cv::Mat primary = SmoothImage(80, 60);
    // Maps primary pixels to secondary pixels: a turn, a shrink, a shift and a tilt.
    const cv::Matx33d primaryToSecondary(0.9, -0.1, 6.0, 0.08, 0.85, 4.0, 0.0005, -0.0003, 1.0);
    cv::Mat secondary;
    cv::warpPerspective(primary, secondary, cv::Mat(primaryToSecondary), cv::Size(90, 70), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    std::vector<cv::Point2f> primaryPoints{{5, 5}, {70, 8}, {74, 52}, {8, 55}, {40, 30}, {20, 40}};
    std::vector<cv::Point2f> secondaryPoints;
    cv::perspectiveTransform(primaryPoints, secondaryPoints, cv::Matx33f(primaryToSecondary));

    LogCapture log;
    Results results;
    ASSERT_TRUE(Align(primary, secondary, primaryPoints, secondaryPoints, results));
    EXPECT_TRUE(log.Entries().empty());
    const cv::Matx33d secondaryToPrimary = primaryToSecondary.inv() * (1.0 / primaryToSecondary.inv()(2, 2));
    EXPECT_LE(cv::norm(results.homography, cv::Mat(secondaryToPrimary), cv::NORM_INF), 1e-4);

    // Away from the edge of the valid area, where bilinear mixing blurs twice.
    cv::Mat inner;
    cv::erode(results.validityMask, inner, cv::Mat(), cv::Point(-1, -1), 2);
    cv::Mat difference;
    cv::absdiff(results.alignedSecondary, primary, difference);
    int compared = 0;
    for (int y = 0; y < primary.rows; ++y) {
        for (int x = 0; x < primary.cols; ++x) {
            if (inner.at<uchar>(y, x) != Valid)
                continue;
            ++compared;
            const cv::Vec3b delta = difference.at<cv::Vec3b>(y, x);
            ASSERT_LE(std::max({delta[0], delta[1], delta[2]}), 2) << "at " << x << ", " << y;
        }
    }
    EXPECT_GT(compared, primary.total() / 2);
}

TEST(AlignImagesTest, TheAlignedImagesAreTheirOwnAndThePrimaryIsShared)
{
    cv::Mat primary = SmoothImage(20, 16);
    cv::Mat secondary = SmoothImage(20, 16);
    Results results;
    ASSERT_TRUE(Align(primary, secondary, Corners(20, 16), Corners(20, 16), results));
    EXPECT_EQ(results.primaryCopy.data, primary.data);
    const cv::Mat before = secondary.clone();
    secondary.setTo(cv::Scalar(1, 2, 3));
    EXPECT_EQ(cv::norm(results.alignedSecondary, before, cv::NORM_INF), 0.0);
}

// A secondary pixel of exactly the border colour counts as having no data; the
// mixed pixels along the warped edge are valid and keep their colour.
TEST(AlignImagesTest, BorderColourRule)
{
    const cv::Vec3b green(0, 100, 0);
    cv::Mat secondary = Uniform(20, 10, green);
    secondary.at<cv::Vec3b>(5, 10) = BorderColour;
    const cv::Mat primary = Uniform(20, 10, cv::Vec3b(9, 9, 9));
    // Secondary x lands on primary x + 2.5: primary columns 0 and 1 see only the
    // border, column 2 mixes it half and half with the first secondary column.
    Results results;
    ASSERT_TRUE(Align(primary, secondary, Shifted(Corners(20, 10), {2.5f, 0}), Corners(20, 10), results));

    for (const int y : {2, 7}) {
        EXPECT_EQ(results.alignedSecondary.at<cv::Vec3b>(y, 1), Black);
        EXPECT_EQ(results.validityMask.at<uchar>(y, 1), Invalid);
        const cv::Vec3b edge = results.alignedSecondary.at<cv::Vec3b>(y, 2);
        EXPECT_NEAR(edge[0], 128, 1);
        EXPECT_NEAR(edge[1], 50, 1);
        EXPECT_EQ(edge[2], 0);
        EXPECT_EQ(results.validityMask.at<uchar>(y, 2), Valid);
    }
    // The border-coloured pixel sits between 12 and 13 after the half-pixel shift;
    // a copy at a whole-pixel shift keeps it exact.
    Results whole;
    ASSERT_TRUE(Align(primary, secondary, Shifted(Corners(20, 10), {2, 0}), Corners(20, 10), whole));
    EXPECT_EQ(whole.alignedSecondary.at<cv::Vec3b>(5, 12), Black);
    EXPECT_EQ(whole.validityMask.at<uchar>(5, 12), Invalid);
    EXPECT_EQ(whole.alignedSecondary.at<cv::Vec3b>(5, 13), green);
    EXPECT_EQ(whole.validityMask.at<uchar>(5, 13), Valid);
}

// The application keeps its photos as R, G, B, A: the warp of that layout is, byte for byte,
// the B, G, R warp in the other order and opaque, with the same validity (the border colour
// is blue in both).
TEST(AlignImagesTest, RedGreenBlueAlphaPhotosGiveTheSamePixels)
{
    const cv::Mat primary = SmoothImage(80, 60);
    cv::Mat secondary = SmoothImage(80, 60);
    secondary.at<cv::Vec3b>(30, 40) = BorderColour;
    // Turned a little and shifted, so that the warp leaves an outside and mixes the edge.
    const std::vector<cv::Point2f> secondaryPoints = Corners(80, 60);
    const std::vector<cv::Point2f> primaryPoints{{12.5f, 3}, {90, 6.5f}, {86, 64}, {10, 61}};
    Results blueGreenRed;
    ASSERT_TRUE(Align(primary, secondary, primaryPoints, secondaryPoints, blueGreenRed));

    cv::Mat primaryRGBA;
    cv::Mat secondaryRGBA;
    cv::cvtColor(primary, primaryRGBA, cv::COLOR_BGR2RGBA);
    cv::cvtColor(secondary, secondaryRGBA, cv::COLOR_BGR2RGBA);
    Results redGreenBlueAlpha;
    ASSERT_TRUE(Align(primaryRGBA, secondaryRGBA, primaryPoints, secondaryPoints, redGreenBlueAlpha));

    cv::Mat expected;
    cv::cvtColor(blueGreenRed.alignedSecondary, expected, cv::COLOR_BGR2RGBA);
    ASSERT_EQ(redGreenBlueAlpha.alignedSecondary.type(), CV_8UC4);
    EXPECT_EQ(cv::norm(redGreenBlueAlpha.alignedSecondary, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(redGreenBlueAlpha.validityMask, blueGreenRed.validityMask, cv::NORM_INF), 0.0);
    EXPECT_LT(cv::countNonZero(blueGreenRed.validityMask), int(primary.total())); // the border was met
}

// A scene in 16-bit units that bilinear warping reproduces exactly: each colour (red, green,
// blue) a plane, with information in the low byte.
double ScenePlane(int colour, double x, double y)
{
    const double planes[3][3] = {{3000.0, 411.7, 203.3}, {9000.0, 97.1, 505.9}, {20000.0, 301.3, 299.9}};
    return planes[colour][0] + planes[colour][1] * x + planes[colour][2] * y;
}

// The application's photos: 16-bit ones B, G, R, 8-bit ones R, G, B, A.
int PhotoChannels(int depth)
{
    return depth == CV_16U ? 3 : 4;
}

int ChannelOf(int colour, int depth)
{
    return depth == CV_16U ? 2 - colour : colour;
}

// The scene at `depth`: 16-bit samples rounded, 8-bit ones narrowed from them and rounded.
cv::Mat PlaneScene(int width, int height, int depth)
{
    const int channels = PhotoChannels(depth);
    cv::Mat scene(height, width, CV_64FC(channels), cv::Scalar::all(65535.0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int colour = 0; colour < 3; ++colour)
                scene.ptr<double>(y)[x * channels + ChannelOf(colour, depth)] = ScenePlane(colour, x, y);
        }
    }
    cv::Mat photo;
    scene.convertTo(photo, depth, depth == CV_16U ? 1.0 : 1.0 / 257.0);
    return photo;
}

struct DepthCase {
    const char* name;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
    int primaryDepth;
    int secondaryDepth;
    double tolerance; // in the primary's units
};

class AlignImagesDepthTest : public testing::TestWithParam<DepthCase> {};

// The aligned secondary has the primary's depth and layout: a 16-bit pair is warped at 16 bits
// (a warp at 8 bits would miss the plane by up to 128), an 8-bit secondary is widened, a
// 16-bit secondary of an 8-bit primary narrowed. The outside is black (and opaque).
TEST_P(AlignImagesDepthTest, TheAlignedSecondaryHasThePrimarysDepth)
{
    const DepthCase& c = GetParam();
    const cv::Mat primary(24, 32, CV_MAKETYPE(c.primaryDepth, PhotoChannels(c.primaryDepth)), cv::Scalar::all(0));
    const cv::Mat secondary = PlaneScene(32, 24, c.secondaryDepth);
    const cv::Point2f shift(2.5f, 1.25f);
    Results results;
    ASSERT_TRUE(Align(primary, secondary, Shifted(Corners(32, 24), shift), Corners(32, 24), results));

    ASSERT_EQ(results.alignedSecondary.type(), primary.type());
    const double full = c.primaryDepth == CV_16U ? 65535.0 : 255.0;
    const double scale = c.primaryDepth == CV_16U ? 1.0 : 1.0 / 257.0;
    double worst = 0.0;
    double worstAlpha = 0.0;
    for (int y = 3; y < 22; ++y) {
        for (int x = 4; x < 30; ++x) {
            const cv::Scalar pixel = cv::mean(results.alignedSecondary(cv::Rect(x, y, 1, 1)));
            for (int colour = 0; colour < 3; ++colour)
                worst = std::max(worst, std::abs(pixel[ChannelOf(colour, c.primaryDepth)]
                                                 - scale * ScenePlane(colour, x - shift.x, y - shift.y)));
            if (primary.channels() == 4)
                worstAlpha = std::max(worstAlpha, std::abs(pixel[3] - full));
        }
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(worstAlpha, 0.0);
    const cv::Scalar outside = cv::mean(results.alignedSecondary(cv::Rect(0, 0, 2, 24)));
    EXPECT_EQ(outside, cv::Scalar(0, 0, 0, primary.channels() == 4 ? full : 0.0));
    EXPECT_EQ(cv::countNonZero(results.validityMask(cv::Rect(0, 0, 2, 24))), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, AlignImagesDepthTest,
    testing::Values(DepthCase{"SixteenBits", CV_16U, CV_16U, 1.0},
                    // The 8-bit secondary's rounding and the 8-bit warp's, widened: a level.
                    DepthCase{"EightBitSecondaryWidened", CV_16U, CV_8U, 257.0},
                    DepthCase{"SixteenBitSecondaryNarrowed", CV_8U, CV_16U, 1.0}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

struct SizeCase {
    const char* name;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
    cv::Size secondarySize;
    cv::Point2f shift; // primary point = secondary point + shift
    bool anyValid;
};

class AlignImagesSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(AlignImagesSizeTest, ResultsHaveThePrimarySize)
{
    const cv::Mat primary = SmoothImage(32, 24);
    const cv::Mat secondary = SmoothImage(GetParam().secondarySize.width, GetParam().secondarySize.height);
    const std::vector<cv::Point2f> secondaryPoints = Corners(12, 10);
    Results results;
    ASSERT_TRUE(Align(primary, secondary, Shifted(secondaryPoints, GetParam().shift), secondaryPoints, results));

    for (const cv::Mat* result : {&results.primaryCopy, &results.alignedSecondary, &results.validityMask})
        EXPECT_EQ(result->size(), primary.size());
    EXPECT_EQ(results.primaryCopy.type(), CV_8UC3);
    EXPECT_EQ(results.alignedSecondary.type(), CV_8UC3);
    EXPECT_EQ(results.validityMask.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero((results.validityMask != Valid) & (results.validityMask != Invalid)), 0);
    EXPECT_EQ(cv::countNonZero(results.validityMask) > 0, GetParam().anyValid);
    if (!GetParam().anyValid) {
        EXPECT_EQ(cv::countNonZero(results.alignedSecondary.reshape(1)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AlignImagesSizeTest,
    testing::Values(SizeCase{"SmallerSecondary", {12, 10}, {3, 4}, true},
                    SizeCase{"LargerSecondary", {100, 70}, {-5, -6}, true}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    std::vector<cv::Point2f> primaryPoints;
    std::vector<cv::Point2f> secondaryPoints;
    const char* line;
};

class AlignImagesRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(AlignImagesRefusalTest, ReturnsFalseLogsAndEmptiesTheResults)
{
    const cv::Mat image = SmoothImage(16, 16);
    Results results{image.clone(), image.clone(), image.clone(), cv::Mat::eye(3, 3, CV_64F)};
    LogCapture log;

    EXPECT_FALSE(Align(image, image, GetParam().primaryPoints, GetParam().secondaryPoints, results));

    const std::vector<LogCapture::Entry> expected{{LogError, GetParam().line}};
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_TRUE(results.primaryCopy.empty());
    EXPECT_TRUE(results.alignedSecondary.empty());
    EXPECT_TRUE(results.validityMask.empty());
    EXPECT_TRUE(results.homography.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AlignImagesRefusalTest,
    testing::Values(
        RefusalCase{"ListsDifferInLength", Corners(16, 16), {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {5, 5}},
                    "AlignImages() - the point lists differ in length - images not aligned"},
        RefusalCase{"ThreePairs", {{0, 0}, {9, 0}, {0, 9}}, {{1, 1}, {10, 1}, {1, 10}},
                    "AlignImages() - fewer than 4 point pairs - images not aligned"},
        RefusalCase{"PointsOnOneLine", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
                    {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}},
                    "AlignImages() - no homography could be estimated from the point pairs - images not aligned"},
        // Alignments no two views of one scene can have: a merge of them would give the primary
        // unchanged, a mirror image or a smear of a few secondary pixels.
        RefusalCase{"MappedOutsideThePrimary", Shifted(Corners(16, 16), {200, 0}), Corners(16, 16),
                    "AlignImages() - the aligned secondary image covers less than 1 % of the primary image - "
                    "images not aligned"},
        RefusalCase{"MappedMostlyOutsideThePrimary", Shifted(Corners(16, 16), {15.5f, 15.5f}), Corners(16, 16),
                    "AlignImages() - the aligned secondary image covers less than 1 % of the primary image - "
                    "images not aligned"},
        RefusalCase{"Mirrored", {{15, 0}, {0, 0}, {0, 15}, {15, 15}}, Corners(16, 16),
                    "AlignImages() - the marker pairs mirror or fold the secondary image - images not aligned"},
        RefusalCase{"SecondaryPointsNearlyCoincide", Corners(16, 16), {{5, 5}, {5.01f, 5}, {5.01f, 5.01f}, {5, 5.01f}},
                    "AlignImages() - the marker pairs stretch or squeeze the secondary image more than a hundred "
                    "times - images not aligned"},
        RefusalCase{"PrimaryPointsNearlyCoincide", {{5, 5}, {5.01f, 5}, {5.01f, 5.01f}, {5, 5.01f}}, Corners(16, 16),
                    "AlignImages() - the marker pairs stretch or squeeze the secondary image more than a hundred "
                    "times - images not aligned"},
        RefusalCase{"FoldedThroughTheHorizon", Corners(16, 16), {{0, 0}, {15, 0}, {0, 15}, {15, 15}},
                    "AlignImages() - the marker pairs mirror or fold the secondary image - images not aligned"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
