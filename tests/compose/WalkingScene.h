#pragma once
// Two frames of a fixed-camera video of people walking, 768 x 576, and the clean plate (the
// median of many frames), from tests/data: the second taken with a small homography and less
// exposure, then aligned back as Merge does.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace compose {

inline cv::Mat ReadFrame(const char* name)
{
    const cv::Mat frame = cv::imread(std::string(FOTOWELD_TEST_DATA "/") + name, cv::IMREAD_COLOR);
    EXPECT_FALSE(frame.empty()) << name;
    return frame;
}

// What moved in `frame`: pixels far from the clean plate, cleaned of the video's noise.
inline cv::Mat MovedAgainst(const cv::Mat& frame, const cv::Mat& plate)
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

struct WalkingScene {
    // `exposure`: the second frame's brightness against the first's.
    explicit WalkingScene(double exposure = 0.85)
    {
        primary = ReadFrame("walk-a.jpg");
        const cv::Mat later = ReadFrame("walk-b.jpg");
        plate = ReadFrame("walk-plate.jpg");
        const double angle = 0.8 * M_PI / 180.0;
        const cv::Mat taken = (cv::Mat_<double>(3, 3) << 1.01 * std::cos(angle), -std::sin(angle), 6.0,
            std::sin(angle), 1.01 * std::cos(angle), -4.0, 1e-6, 0.0, 1.0);
        cv::Mat photo;
        cv::warpPerspective(later, photo, taken, later.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        photo.convertTo(photo, -1, exposure);
        cv::warpPerspective(photo, secondary, taken.inv(), later.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::Mat white(later.size(), CV_8UC1, cv::Scalar(255)), covered;
        cv::warpPerspective(white, covered, taken, later.size(), cv::INTER_NEAREST);
        cv::warpPerspective(covered, validity, taken.inv(), later.size(), cv::INTER_NEAREST);
        primaryPeople = MovedAgainst(primary, plate) & (validity != 0);
        laterPeople = MovedAgainst(later, plate) & (validity != 0);
        moved = primaryPeople | laterPeople;
        // Background in both: farther than 8 pixels from anything that moved (a person's
        // rim and shadow belong to neither).
        cv::Mat near;
        cv::dilate(moved, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17)));
        background = ~near & (validity != 0);
    }

    cv::Mat primary, secondary, validity, plate;
    cv::Mat primaryPeople, laterPeople, moved, background;
};

} // namespace compose
