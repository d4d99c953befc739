// The membrane fill: a hole in a field is spanned smoothly from its edges, so a field that
// is linear outside a hole, itself a membrane, is linear inside it too.

#include "alignment/MembraneFill.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int Width = 97;
constexpr int Height = 61;

// A membrane: pixels (3 + x / 10, -2 + y / 8 - x / 20).
cv::Mat Linear()
{
    cv::Mat field(Height, Width, CV_32FC2);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            field.at<cv::Vec2f>(y, x) = cv::Vec2f(3.0f + x / 10.0f, -2.0f + y / 8.0f - x / 20.0f);
    }
    return field;
}

struct HoleCase {
    const char* name;
    friend void PrintTo(const HoleCase& c, std::ostream* os) { *os << c.name; }
    void (*draw)(cv::Mat& unknown);
};

class FillMembraneTest : public testing::TestWithParam<HoleCase> {};

TEST_P(FillMembraneTest, SpansALinearFieldExactly)
{
    cv::Mat unknown(Height, Width, CV_8UC1, cv::Scalar::all(0));
    GetParam().draw(unknown);
    const cv::Mat expected = Linear();
    cv::Mat field = expected.clone();
    field.setTo(cv::Scalar(40.0f, -40.0f), unknown);
    FillMembrane(field, unknown == 0);
    EXPECT_LE(cv::norm(field, expected, cv::NORM_INF), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Holes, FillMembraneTest,
    testing::Values(HoleCase{"OnePixel", [](cv::Mat& unknown) { unknown.at<uchar>(30, 40) = 255; }},
                    HoleCase{"Disc",
                             [](cv::Mat& unknown) { cv::circle(unknown, {50, 30}, 20, cv::Scalar::all(255), cv::FILLED); }},
                    HoleCase{"MostOfThePicture",
                             [](cv::Mat& unknown) { unknown(cv::Rect(2, 3, Width - 5, Height - 6)).setTo(255); }},
                    // The image's border stays known: there the membrane's edge is free, and a
                    // linear field is no membrane.
                    HoleCase{"ScatteredPixels",
                             [](cv::Mat& unknown) {
                                 cv::Mat inner = unknown(cv::Rect(1, 1, Width - 2, Height - 2));
                                 cv::RNG(5).fill(inner, cv::RNG::UNIFORM, 0, 2);
                                 inner *= 255;
                             }}),
    [](const testing::TestParamInfo<HoleCase>& info) { return info.param.name; });

TEST(FillMembraneTest, WithNothingKnownTheFieldIsZero)
{
    cv::Mat field = Linear();
    FillMembrane(field, cv::Mat(Height, Width, CV_8UC1, cv::Scalar::all(0)));
    EXPECT_EQ(cv::norm(field, cv::NORM_INF), 0.0);
}

} // namespace
