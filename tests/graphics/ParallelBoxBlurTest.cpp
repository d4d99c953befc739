/*
 * Compares CParallelBoxBlur with cv::blur, which it must match in every pixel. Noise() makes the
 * source, Reference() blurs it in one piece with OpenCV, and SamePixels() allows no difference.
 * The parameterised test goes through the constructor and Finish() with a chosen share, while the
 * others call the static Blur() to check regions, reuse of the target and empty input.
 */
#include "graphics/ParallelBoxBlur.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

namespace {

struct BlurCase {
    const char* name;
    friend void PrintTo(const BlurCase& c, std::ostream* os) { *os << c.name; }
    int rows, columns, type, box;
    double upperShare;
};

cv::Mat Noise(int rows, int columns, int type)
{
    cv::Mat image(rows, columns, type);
    // The seed depends on the size alone, so a failing case gets the same noise on each run. For
    // 37 x 53 it is 37 * 7919 + 53 = 293056.
    cv::RNG rng(rows * 7919 + columns);
    // The upper bound is exclusive, so values reach 255.
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

cv::Mat Reference(const cv::Mat& source, int box)
{
    cv::Mat blurred;
    // Point(-1, -1) centres the box. An even box of 12 has its anchor at 6 and so covers six
    // pixels before the current one and five after it; the border is mirrored without repeating
    // the edge pixel.
    cv::blur(source, blurred, cv::Size(box, box), cv::Point(-1, -1), cv::BORDER_DEFAULT);
    return blurred;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are tested first because cv::norm throws when they differ.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

class ParallelBoxBlurPixels : public testing::TestWithParam<BlurCase> {};

// The bands read their neighbours' rows as the border, so the seam must not show anywhere.
TEST_P(ParallelBoxBlurPixels, EqualOneBlurOfTheWholeImage)
{
    const BlurCase& c = GetParam();
    const cv::Mat source = Noise(c.rows, c.columns, c.type);
    cv::Mat target;
    CParallelBoxBlur blur(source, target, c.box, c.upperShare);
    // The target is compared only after Finish() has returned.
    blur.Finish();
    EXPECT_TRUE(SamePixels(target, Reference(source, c.box)));
}

// The sizes strain the split: 31 rows halved are fewer per band than a box of 25, a box of 40
// reaches past all 13 rows so the border is mirrored repeatedly, a single row cannot be halved,
// and shares of 0 and 1 are the ends of the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelBoxBlurPixels,
    testing::Values(BlurCase{"OddSizeOddBox", 37, 53, CV_8UC1, 9, 0.5},
                    BlurCase{"EvenBox", 41, 29, CV_8UC1, 12, 0.5},
                    BlurCase{"BoxTallerThanEachBand", 31, 47, CV_8UC1, 25, 0.5},
                    BlurCase{"BoxLargerThanTheImage", 13, 17, CV_8UC1, 40, 0.5},
                    BlurCase{"ManyRowsUpperShareLarge", 101, 23, CV_8UC1, 33, 0.8},
                    BlurCase{"UpperShareZero", 19, 21, CV_8UC1, 7, 0.0},
                    BlurCase{"UpperShareWhole", 19, 21, CV_8UC1, 7, 1.0},
                    BlurCase{"SingleRow", 1, 35, CV_8UC1, 5, 0.5},
                    BlurCase{"TwoRows", 2, 35, CV_8UC1, 6, 0.5},
                    BlurCase{"ThreeChannels", 45, 67, CV_8UC3, 21, 0.5},
                    BlurCase{"WideEnoughForVectorLanes", 24, 301, CV_8UC1, 64, 0.5},
                    BlurCase{"BoxOfOne", 9, 11, CV_8UC1, 1, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParallelBoxBlur, ImageInsideALargerOneIsBlurredWithItsNeighboursAsBorder)
{
    // As cv::blur of a region: the rows and columns around it are read, not reflected.
    const cv::Mat whole = Noise(60, 70, CV_8UC1);
    // The margins are 11 left, 9 above, 18 right and 14 below. A box of 15 reaches 7 pixels, so
    // real neighbours exist on all four sides.
    const cv::Mat region = whole(cv::Rect(11, 9, 41, 37));
    cv::Mat target;
    CParallelBoxBlur::Blur(region, target, 15);
    EXPECT_TRUE(SamePixels(target, Reference(region, 15)));
}

TEST(ParallelBoxBlur, TargetOfTheRightSizeKeepsItsBuffer)
{
    const cv::Mat source = Noise(30, 40, CV_8UC1);
    cv::Mat target(30, 40, CV_8UC1, cv::Scalar::all(7));
    const uchar* const buffer = target.data;
    CParallelBoxBlur::Blur(source, target, 5);
    // Callers holding the target's data pointer depend on this: a matching size and type must not
    // cause a new allocation.
    EXPECT_EQ(target.data, buffer);
    EXPECT_TRUE(SamePixels(target, Reference(source, 5)));
}

TEST(ParallelBoxBlur, TargetOfAnotherSizeIsReplaced)
{
    const cv::Mat source = Noise(30, 40, CV_8UC1);
    // Size and channel count both differ from the source, so the old buffer cannot serve.
    cv::Mat target(10, 10, CV_8UC3, cv::Scalar::all(7));
    CParallelBoxBlur::Blur(source, target, 5);
    EXPECT_TRUE(SamePixels(target, Reference(source, 5)));
}

TEST(ParallelBoxBlur, BlurOfAnEmptyImageThrowsAsCvBlurDoes)
{
    cv::Mat target;
    EXPECT_THROW(CParallelBoxBlur::Blur(cv::Mat(), target, 5), cv::Exception);
}

} // namespace
