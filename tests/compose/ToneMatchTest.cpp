// Tone matching: the fitted gain and offset carry a darker, tinted secondary to the primary's
// tones; pixels that moved, lie in the peephole or hold no image data do not pull the fit.

#include "compose/ToneMatch.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace compose {
namespace {

constexpr int Width = 90;
constexpr int Height = 60;

// Structure in every channel, no value clipped.
cv::Mat Primary()
{
    cv::Mat image(Height, Width, CV_8UC3);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(40 + (x * 3 + y) % 180), uchar(30 + (x + y * 2) % 200),
                                                  uchar(50 + (x * y) % 160));
    }
    return image;
}

// The primary as a camera with other exposure and white balance would have seen it.
cv::Mat Darkened(const cv::Mat& primary, const cv::Vec3f& gain, const cv::Vec3f& offset)
{
    cv::Mat secondary(primary.size(), CV_8UC3);
    for (int y = 0; y < primary.rows; ++y) {
        for (int x = 0; x < primary.cols; ++x) {
            for (int c = 0; c < 3; ++c)
                secondary.at<cv::Vec3b>(y, x)[c] =
                    cv::saturate_cast<uchar>(primary.at<cv::Vec3b>(y, x)[c] * gain[c] + offset[c]);
        }
    }
    return secondary;
}

cv::Mat AllValid()
{
    return cv::Mat(Height, Width, CV_8UC1, cv::Scalar::all(255));
}

// Largest difference of the channel means of `a` and `b` over the pixels where `where` is set.
double LargestMeanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& where)
{
    const cv::Scalar difference = cv::mean(a, where) - cv::mean(b, where);
    return std::max({std::abs(difference[0]), std::abs(difference[1]), std::abs(difference[2])});
}

struct ToneCase {
    const char* name;
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
    cv::Vec3f gain; // secondary = primary x gain + offset
    cv::Vec3f offset;
};

class ToneMatchTest : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneMatchTest, SecondaryTakesThePrimarysTonesDespiteAMovedObject)
{
    const cv::Mat primary = Primary();
    cv::Mat secondary = Darkened(primary, GetParam().gain, GetParam().offset);
    // Someone walked into a fifth of the secondary.
    secondary(cv::Rect(0, 0, Width / 3, Height * 3 / 5)).setTo(cv::Scalar(250, 20, 240));
    const cv::Mat validity = AllValid();
    const cv::Mat matched = MatchTones(primary, secondary, validity, cv::Mat());

    const cv::Mat untouched(Height, Width, CV_8UC1, cv::Scalar::all(0));
    untouched(cv::Rect(Width / 3, 0, Width - Width / 3, Height)).setTo(cv::Scalar::all(255));
    EXPECT_LE(LargestMeanDifference(matched, primary, untouched), 2.0);
    EXPECT_LE(cv::norm(matched(cv::Rect(Width / 2, 0, Width / 2, Height)),
                  primary(cv::Rect(Width / 2, 0, Width / 2, Height)), cv::NORM_INF),
        3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, ToneMatchTest,
    testing::Values(ToneCase{"DarkerAndTinted", {0.6f, 0.7f, 0.8f}, {0, 0, 0}},
                    ToneCase{"BrighterWithBlackLevel", {1.1f, 1.05f, 1.1f}, {6, -4, 2}},
                    ToneCase{"Same", {1, 1, 1}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneFitTest, PixelsInThePeepholeOrWithoutImageDataDoNotCount)
{
    const cv::Mat primary = Primary();
    cv::Mat secondary = Darkened(primary, {0.7f, 0.7f, 0.7f}, {0, 0, 0});
    // Inside the peephole and outside the warp the secondary shows other things entirely,
    // each over more of the image than the quarter left to fit from.
    secondary(cv::Rect(0, 0, Width * 3 / 4, Height)).setTo(cv::Scalar(5, 240, 128));
    cv::Mat peephole(Height, Width, CV_8UC1, cv::Scalar::all(0));
    peephole(cv::Rect(0, 0, Width * 3 / 8, Height)).setTo(cv::Scalar::all(255));
    cv::Mat validity = AllValid();
    validity(cv::Rect(Width * 3 / 8, 0, Width * 3 / 8, Height)).setTo(cv::Scalar::all(0));

    // At 28 times the size (4.2 megapixels) the fit reads a sample of every other row and column.
    for (const int scale : {1, 28}) {
        SCOPED_TRACE(scale);
        const auto enlarged = [&](const cv::Mat& image) {
            cv::Mat large;
            cv::resize(image, large, cv::Size(), scale, scale, cv::INTER_NEAREST);
            return large;
        };
        const ToneFit fit = FitTones(enlarged(primary), enlarged(secondary), enlarged(validity), enlarged(peephole));
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(fit.gain[size_t(c)], 1.0 / 0.7, 0.02) << c;
            EXPECT_NEAR(fit.offset[size_t(c)], 0.0, 2.0) << c;
        }
    }
}

TEST(ToneFitTest, WithoutPixelsToTellTheSecondaryStaysAsItIs)
{
    const cv::Mat primary = Primary();
    const cv::Mat secondary = Darkened(primary, {0.7f, 0.7f, 0.7f}, {0, 0, 0});
    const ToneFit fit = FitTones(primary, secondary, cv::Mat(Height, Width, CV_8UC1, cv::Scalar::all(0)), cv::Mat());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(fit.gain[size_t(c)], 1.0f);
        EXPECT_EQ(fit.offset[size_t(c)], 0.0f);
    }
}

TEST(ApplyTonesTest, MapsValidPixelsAndLeavesTheRestBlack)
{
    const cv::Mat secondary(2, 2, CV_8UC3, cv::Scalar(100, 50, 200));
    cv::Mat validity(2, 2, CV_8UC1, cv::Scalar::all(255));
    validity.at<uchar>(0, 1) = 0;
    ToneFit fit;
    fit.gain = {1.5f, 2.0f, 1.5f};
    fit.offset = {-10.0f, 0.4f, 0.0f};
    const cv::Mat matched = ApplyTones(secondary, validity, fit);
    EXPECT_EQ(matched.at<cv::Vec3b>(0, 0), cv::Vec3b(140, 100, 255)); // red saturates
    EXPECT_EQ(matched.at<cv::Vec3b>(1, 0), cv::Vec3b(140, 100, 255));
    EXPECT_EQ(matched.at<cv::Vec3b>(1, 1), cv::Vec3b(140, 100, 255));
    EXPECT_EQ(matched.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(secondary.at<cv::Vec3b>(0, 0), cv::Vec3b(100, 50, 200)) << "the input stays";
}

// The application's photos are R, G, B, A: matched in that layout they give the B, G, R
// result's bytes in the other order, opaque, black where the merge left no image data too.
TEST(MatchTonesTest, RedGreenBlueAlphaPhotosGiveTheSamePixels)
{
    const cv::Mat primary = Primary();
    const cv::Mat secondary = Darkened(primary, {0.7f, 0.8f, 0.6f}, {5, 0, 10});
    cv::Mat validity = AllValid();
    validity(cv::Rect(0, 0, 10, Height)).setTo(0);
    cv::Mat peephole(Height, Width, CV_8UC1, cv::Scalar::all(0));
    peephole(cv::Rect(40, 20, 20, 20)).setTo(255);
    const cv::Mat blueGreenRed = MatchTones(primary, secondary, validity, peephole);

    cv::Mat primaryRGBA;
    cv::Mat secondaryRGBA;
    cv::cvtColor(primary, primaryRGBA, cv::COLOR_BGR2RGBA);
    cv::cvtColor(secondary, secondaryRGBA, cv::COLOR_BGR2RGBA);
    const cv::Mat matched = MatchTones(primaryRGBA, secondaryRGBA, validity, peephole);

    cv::Mat expected;
    cv::cvtColor(blueGreenRed, expected, cv::COLOR_BGR2RGBA);
    ASSERT_EQ(matched.type(), CV_8UC4);
    EXPECT_EQ(cv::norm(matched, expected, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace compose
