/*
 * Pins down two functions that compare a photo pair under a validity mask. DifferenceImage is
 * checked on hand-made pixels with exact expected values, at 8 and 16 bits and with three or four
 * channels. FindDifferences is checked on WalkingScene by pixel counts with tolerances: how much
 * of the moved area it covers, how little else it marks, and whether depth, noise, a small shift
 * or a tone change alters the outcome.
 */
#include "compose/Differences.h"

#include "tests/compose/WalkingScene.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace compose {
namespace {

TEST(DifferenceImageTest, AmplifiesEachChannelsDifferenceSaturatesAndBlanksWhatTheMergeDoesNotCover)
{
    // Three pixels: a small difference, one that saturates, and one outside the validity mask.
    cv::Mat primary(1, 3, CV_8UC4);
    cv::Mat secondary(1, 3, CV_8UC4);
    // The gain is 4: |100 - 110| gives 40 and |50 - 45| gives 20, whichever photo is brighter.
    primary.at<cv::Vec4b>(0, 0) = {100, 50, 20, 255};
    secondary.at<cv::Vec4b>(0, 0) = {110, 45, 20, 0};
    primary.at<cv::Vec4b>(0, 1) = {0, 255, 200, 255};
    secondary.at<cv::Vec4b>(0, 1) = {255, 0, 190, 255};
    primary.at<cv::Vec4b>(0, 2) = {10, 10, 10, 255};
    secondary.at<cv::Vec4b>(0, 2) = {200, 200, 200, 255};
    // A validity of 1 counts as covered just as 255 does, so the middle pixel must not be blanked
    // or scaled down.
    const cv::Mat validity = (cv::Mat_<uchar>(1, 3) << 255, 1, 0);

    const cv::Mat difference = DifferenceImage(primary, secondary, validity);
    ASSERT_EQ(difference.type(), CV_8UC4);
    EXPECT_EQ(difference.at<cv::Vec4b>(0, 0), cv::Vec4b(40, 20, 0, 255));
    // Both alphas are 255 here, so a differenced alpha would come out 0; the expected 255 shows
    // that alpha is set opaque instead.
    EXPECT_EQ(difference.at<cv::Vec4b>(0, 1), cv::Vec4b(255, 255, 40, 255));
    EXPECT_EQ(difference.at<cv::Vec4b>(0, 2), cv::Vec4b(0, 0, 0, 255));
}

TEST(DifferenceImageTest, ThreeChannelPhotosGiveThreeChannels)
{
    const cv::Mat primary(2, 2, CV_8UC3, cv::Scalar(90, 90, 90));
    const cv::Mat secondary(2, 2, CV_8UC3, cv::Scalar(80, 95, 90));
    const cv::Mat difference = DifferenceImage(primary, secondary, cv::Mat(2, 2, CV_8UC1, cv::Scalar(255)));
    ASSERT_EQ(difference.type(), CV_8UC3);
    EXPECT_EQ(difference.at<cv::Vec3b>(1, 1), cv::Vec3b(40, 20, 0));
}

TEST(DifferenceImageTest, SixteenBitPhotosGiveTheirAmplifiedDifferenceAt16Bits)
{
    cv::Mat primary(1, 2, CV_16UC4);
    cv::Mat secondary(1, 2, CV_16UC4);
    primary.at<cv::Vec4w>(0, 0) = {1000, 40000, 300, 65535};
    secondary.at<cv::Vec4w>(0, 0) = {1300, 39990, 300, 65535};
    primary.at<cv::Vec4w>(0, 1) = {0, 65535, 20000, 65535};
    secondary.at<cv::Vec4w>(0, 1) = {65535, 0, 10000, 65535};
    const cv::Mat difference = DifferenceImage(primary, secondary, cv::Mat(1, 2, CV_8UC1, cv::Scalar(255)));
    ASSERT_EQ(difference.type(), CV_16UC4);
    // The same gain of 4 in 16-bit units: 300 gives 1200, and a difference of 10, less than one
    // 8-bit level, still shows as 40.
    EXPECT_EQ(difference.at<cv::Vec4w>(0, 0), cv::Vec4w(1200, 40, 0, 65535));
    EXPECT_EQ(difference.at<cv::Vec4w>(0, 1), cv::Vec4w(65535, 65535, 40000, 65535));
}

// ---- Regions on a scene of people walking ----------------------------------------------

TEST(FindDifferencesTest, CoversThePeopleOfBothFramesAndLittleOfTheBackground)
{
    const WalkingScene scene;
    const cv::Mat regions = FindDifferences(scene.primary, scene.secondary, scene.validity);
    ASSERT_EQ(regions.size(), scene.primary.size());
    ASSERT_EQ(regions.type(), CV_8UC1);
    const double movedPixels = cv::countNonZero(scene.moved);
    const double covered = cv::countNonZero(regions & scene.moved);
    const double falseArea = cv::countNonZero(regions & scene.background);
    // Guards the ratio below: with few or no moved pixels the coverage would mean little or divide
    // by zero.
    ASSERT_GT(movedPixels, 5000.0);
    EXPECT_GE(covered / movedPixels, 0.90);
    EXPECT_LE(falseArea / cv::countNonZero(scene.background), 0.03);
    EXPECT_EQ(cv::countNonZero(regions & (scene.validity == 0)), 0);
}

TEST(FindDifferencesTest, SixteenBitPhotosGiveTheRegionsOfTheir8BitLevels)
{
    const WalkingScene scene;
    cv::Mat primary;
    cv::Mat secondary;
    // 257 is 65535 / 255, so each 8-bit level maps exactly onto the 16-bit range: 100 becomes
    // 25700 and 255 becomes 65535.
    scene.primary.convertTo(primary, CV_16U, 257.0);
    scene.secondary.convertTo(secondary, CV_16U, 257.0);
    const cv::Mat deep = FindDifferences(primary, secondary, scene.validity);
    const cv::Mat regions = FindDifferences(scene.primary, scene.secondary, scene.validity);
    // One pixel in a thousand may differ, which leaves room for rounding at a threshold.
    EXPECT_LE(cv::countNonZero(deep != regions), int(regions.total() / 1000));
}

TEST(FindDifferencesTest, FindsNothingWhereOnlyNoiseAndAPixelOfMisalignmentDiffer)
{
    const WalkingScene scene;
    cv::Mat noisy = scene.primary.clone();
    // Signed, so that negative noise survives until the sum is saturated back to 8 bits.
    cv::Mat noise(noisy.size(), CV_16SC3);
    cv::randn(noise, 0, 4);
    noisy.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    cv::Mat shifted;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.7, 0, 1, -0.6);
    // Replicating the border leaves no black rim, which the all-valid mask below would expose as a
    // difference.
    cv::warpAffine(noisy, shifted, shift, noisy.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    shifted.convertTo(shifted, -1, 1.1, -5.0); // another exposure: tone matching takes it out
    const cv::Mat regions = FindDifferences(scene.primary, shifted, cv::Mat(noisy.size(), CV_8UC1, cv::Scalar(255)));
    EXPECT_LE(cv::countNonZero(regions), int(regions.total() / 200));
}

} // namespace
} // namespace compose
