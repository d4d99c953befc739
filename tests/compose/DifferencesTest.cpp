#include "compose/Differences.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace compose {
namespace {

TEST(DifferenceImageTest, AmplifiesEachChannelsDifferenceSaturatesAndBlanksWhatTheMergeDoesNotCover)
{
    // Three pixels: a small difference, one that saturates, and one outside the validity mask.
    cv::Mat primary(1, 3, CV_8UC4);
    cv::Mat secondary(1, 3, CV_8UC4);
    primary.at<cv::Vec4b>(0, 0) = {100, 50, 20, 255};
    secondary.at<cv::Vec4b>(0, 0) = {110, 45, 20, 0};
    primary.at<cv::Vec4b>(0, 1) = {0, 255, 200, 255};
    secondary.at<cv::Vec4b>(0, 1) = {255, 0, 190, 255};
    primary.at<cv::Vec4b>(0, 2) = {10, 10, 10, 255};
    secondary.at<cv::Vec4b>(0, 2) = {200, 200, 200, 255};
    const cv::Mat validity = (cv::Mat_<uchar>(1, 3) << 255, 1, 0);

    const cv::Mat difference = DifferenceImage(primary, secondary, validity);
    ASSERT_EQ(difference.type(), CV_8UC4);
    EXPECT_EQ(difference.at<cv::Vec4b>(0, 0), cv::Vec4b(40, 20, 0, 255));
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

} // namespace
} // namespace compose

// ---- Regions on a scene of people walking ----------------------------------------------

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace compose {
namespace {

cv::Mat ReadFrame(const char* name)
{
    const cv::Mat frame = cv::imread(std::string(FOTOWELD_TEST_DATA "/") + name, cv::IMREAD_COLOR);
    EXPECT_FALSE(frame.empty()) << name;
    return frame;
}

// What moved in `frame`: pixels far from the clean plate (the median of many frames), cleaned
// of the video's noise.
cv::Mat MovedAgainst(const cv::Mat& frame, const cv::Mat& plate)
{
    cv::Mat a, b, difference;
    cv::GaussianBlur(frame, a, cv::Size(5, 5), 1.2);
    cv::GaussianBlur(plate, b, cv::Size(5, 5), 1.2);
    cv::absdiff(a, b, difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    cv::Mat moved = cv::max(cv::max(channels[0], channels[1]), channels[2]) > 40;
    cv::morphologyEx(moved, moved, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    return moved;
}

// Two frames of a fixed-camera video of people walking, 768 x 576: the second taken with a
// small homography and 15 % less exposure, then aligned back as Merge does.
struct WalkingScene {
    WalkingScene()
    {
        primary = ReadFrame("walk-a.jpg");
        const cv::Mat later = ReadFrame("walk-b.jpg");
        const cv::Mat plate = ReadFrame("walk-plate.jpg");
        const double angle = 0.8 * M_PI / 180.0;
        const cv::Mat taken = (cv::Mat_<double>(3, 3) << 1.01 * std::cos(angle), -std::sin(angle), 6.0,
            std::sin(angle), 1.01 * std::cos(angle), -4.0, 1e-6, 0.0, 1.0);
        cv::Mat photo;
        cv::warpPerspective(later, photo, taken, later.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        photo.convertTo(photo, -1, 0.85);
        cv::warpPerspective(photo, secondary, taken.inv(), later.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::Mat white(later.size(), CV_8UC1, cv::Scalar(255)), covered;
        cv::warpPerspective(white, covered, taken, later.size(), cv::INTER_NEAREST);
        cv::warpPerspective(covered, validity, taken.inv(), later.size(), cv::INTER_NEAREST);
        moved = MovedAgainst(primary, plate) | MovedAgainst(later, plate);
        // Background in both: farther than 8 pixels from anything that moved (a person's
        // rim and shadow belong to neither).
        cv::Mat near;
        cv::dilate(moved, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17)));
        background = ~near & (validity != 0);
        moved &= validity != 0;
    }

    cv::Mat primary, secondary, validity, moved, background;
};

TEST(FindDifferencesTest, CoversThePeopleOfBothFramesAndLittleOfTheBackground)
{
    const WalkingScene scene;
    const cv::Mat regions = FindDifferences(scene.primary, scene.secondary, scene.validity);
    ASSERT_EQ(regions.size(), scene.primary.size());
    ASSERT_EQ(regions.type(), CV_8UC1);
    const double movedPixels = cv::countNonZero(scene.moved);
    const double covered = cv::countNonZero(regions & scene.moved);
    const double falseArea = cv::countNonZero(regions & scene.background);
    ASSERT_GT(movedPixels, 5000.0);
    EXPECT_GE(covered / movedPixels, 0.90);
    EXPECT_LE(falseArea / cv::countNonZero(scene.background), 0.03);
    EXPECT_EQ(cv::countNonZero(regions & (scene.validity == 0)), 0);
}

TEST(FindDifferencesTest, FindsNothingWhereOnlyNoiseAndAPixelOfMisalignmentDiffer)
{
    const WalkingScene scene;
    cv::Mat noisy = scene.primary.clone();
    cv::Mat noise(noisy.size(), CV_16SC3);
    cv::randn(noise, 0, 4);
    noisy.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    cv::Mat shifted;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.7, 0, 1, -0.6);
    cv::warpAffine(noisy, shifted, shift, noisy.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    shifted.convertTo(shifted, -1, 1.1, -5.0); // another exposure: tone matching takes it out
    const cv::Mat regions = FindDifferences(scene.primary, shifted, cv::Mat(noisy.size(), CV_8UC1, cv::Scalar(255)));
    EXPECT_LE(cv::countNonZero(regions), int(regions.total() / 200));
}

} // namespace
} // namespace compose
