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

// Levels (of the frame against the plate, both blurred) that make a person...
inline constexpr int PersonLevels = 40;
// ...and those that make anything a frame shows of its own: barrier tape in the wind, a cone
// moved, a shadow, a person's rim.
inline constexpr int FaintLevels = 20;

inline cv::Mat ReadFrame(const char* name)
{
    const cv::Mat frame = cv::imread(std::string(FOTOWELD_TEST_DATA "/") + name, cv::IMREAD_COLOR);
    EXPECT_FALSE(frame.empty()) << name;
    return frame;
}

inline cv::Mat Disc(int diameter)
{
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(diameter, diameter));
}

// What moved in `frame`: pixels more than `levels` from the clean plate, cleaned of the
// video's noise.
inline cv::Mat MovedAgainst(const cv::Mat& frame, const cv::Mat& plate, int levels = PersonLevels)
{
    cv::Mat a, b, difference;
    cv::GaussianBlur(frame, a, cv::Size(5, 5), 1.2);
    cv::GaussianBlur(plate, b, cv::Size(5, 5), 1.2);
    cv::absdiff(a, b, difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    cv::Mat moved = cv::max(cv::max(channels[0], channels[1]), channels[2]) > levels;
    cv::morphologyEx(moved, moved, cv::MORPH_OPEN, Disc(3));
    return moved;
}

// `plate` carried to `frame`'s tones by a least-squares line per channel over `where`.
inline cv::Mat InTonesOf(const cv::Mat& frame, const cv::Mat& plate, const cv::Mat& where)
{
    cv::Mat f, p;
    frame.convertTo(f, CV_32F);
    plate.convertTo(p, CV_32F);
    const cv::Scalar meanF = cv::mean(f, where);
    const cv::Scalar meanP = cv::mean(p, where);
    const cv::Scalar meanFP = cv::mean(f.mul(p), where);
    const cv::Scalar meanPP = cv::mean(p.mul(p), where);
    cv::Mat toned(plate.size(), plate.type());
    cv::Mat channels[3];
    cv::split(p, channels);
    for (int c = 0; c < 3; ++c) {
        const double gain = (meanFP[c] - meanF[c] * meanP[c]) / (meanPP[c] - meanP[c] * meanP[c]);
        channels[c].convertTo(channels[c], CV_8U, gain, meanF[c] - gain * meanP[c]);
    }
    cv::merge(channels, 3, toned);
    return toned;
}

struct WalkingScene {
    // `exposure`: the second frame's brightness against the first's.
    explicit WalkingScene(double exposure = 0.85)
    {
        primary = ReadFrame("walk-a.jpg");
        const cv::Mat later = ReadFrame("walk-b.jpg");
        const cv::Mat median = ReadFrame("walk-plate.jpg");
        const double angle = 0.8 * M_PI / 180.0;
        const cv::Mat taken = (cv::Mat_<double>(3, 3) << 1.01 * std::cos(angle), -std::sin(angle), 6.0,
            std::sin(angle), 1.01 * std::cos(angle), -4.0, 1e-6, 0.0, 1.0);
        // A camera takes the scene without resampling it: the taking is the sharpest
        // resampling there is, so that only Merge's own warp back (linear) softens it.
        cv::Mat photo;
        cv::warpPerspective(later, photo, taken, later.size(), cv::INTER_LANCZOS4, cv::BORDER_CONSTANT);
        photo.convertTo(photo, -1, exposure);
        cv::warpPerspective(photo, secondary, taken.inv(), later.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::Mat white(later.size(), CV_8UC1, cv::Scalar(255)), covered;
        cv::warpPerspective(white, covered, taken, later.size(), cv::INTER_NEAREST);
        cv::warpPerspective(covered, validity, taken.inv(), later.size(), cv::INTER_NEAREST);
        const cv::Mat valid = validity != 0;
        primaryPeople = MovedAgainst(primary, median) & valid;
        laterPeople = MovedAgainst(later, median) & valid;
        moved = primaryPeople | laterPeople;
        // Background in both: farther than 8 pixels from anything that moved (a person's
        // rim and shadow belong to neither).
        cv::Mat near;
        cv::dilate(moved, near, Disc(17));
        background = ~near & valid;
        laterOwn = MovedAgainst(later, median, FaintLevels) & valid;
        cv::Mat faintNear;
        cv::dilate(MovedAgainst(primary, median, FaintLevels) | laterOwn, faintNear, Disc(5));
        still = ~faintNear & valid;
        // The median of the video is lit some 2 levels darker than the first frame: the
        // scene as the primary shows it is the truth a result with matched tones is held to.
        plate = InTonesOf(primary, median, background);
    }

    cv::Mat primary, secondary, validity;
    cv::Mat plate; // the clean plate in the primary's tones
    cv::Mat primaryPeople, laterPeople, moved, background;
    cv::Mat laterOwn; // all the second frame shows of its own, faint things too
    cv::Mat still;    // where neither frame shows anything of its own, rims and shadows included
};

} // namespace compose
