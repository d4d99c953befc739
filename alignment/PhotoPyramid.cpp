#include "alignment/PhotoPyramid.h"

#include "alignment/PhotoLayout.h"
#include "alignment/PointMapping.h"

#include <opencv2/imgproc.hpp>

namespace {

// Each level averages exact blocks of 2 x 2 pixels of the one before (the last odd row and
// column are left out), so that pixel centres of level k sit at (p + 0.5) / 2^k - 0.5.
cv::Mat Halve(const cv::Mat& image)
{
    const cv::Size half(image.cols / 2, image.rows / 2);
    cv::Mat halved;
    cv::resize(image(cv::Rect(0, 0, half.width * 2, half.height * 2)), halved, half, 0.0, 0.0, cv::INTER_AREA);
    return halved;
}

// Photo pixels to pixels of a level `scale` times coarser.
cv::Matx33d ToLevel(double scale)
{
    const double offset = 0.5 / scale - 0.5;
    return {1.0 / scale, 0, offset, 0, 1.0 / scale, offset, 0, 0, 1};
}

// A level this small cannot hold a patch and its search area.
constexpr int SmallestLevelSide = 64;

} // namespace

PhotoPyramid::PhotoPyramid(const cv::Mat& photo, int coarsestScale)
{
    levels.push_back(photo);
    for (int scale = 2; scale <= coarsestScale; scale *= 2) {
        const cv::Mat& finer = levels.back();
        if (std::min(finer.cols, finer.rows) / 2 < SmallestLevelSide)
            break;
        cv::Mat level = Halve(finer);
        if (level.channels() > 1)
            cv::cvtColor(level, level, photo::GreyConversion(level));
        levels.push_back(level);
    }
}

PatchMatch PlaceOnPyramid(const PhotoPyramid& primary, const PhotoPyramid& secondary, cv::Point2f primaryPoint,
                          cv::Point2f secondaryGuess, const cv::Matx33d& secondaryToPrimary)
{
    PatchMatch placed;
    cv::Point2f guess = secondaryGuess;
    for (int level = std::min(primary.Levels(), secondary.Levels()) - 1; level >= 0; --level) {
        const cv::Matx33d toLevel = ToLevel(double(1 << level));
        const PatchMatch match = MatchPatch(primary.Level(level), secondary.Level(level),
                                            MapPoint(toLevel, primaryPoint), MapPoint(toLevel, guess),
                                            toLevel * secondaryToPrimary * toLevel.inv());
        if (match.secondary) {
            guess = cv::Point2f(MapPoint(toLevel.inv(), *match.secondary));
            placed = PatchMatch{guess, PatchMismatch::None};
        } else if (level == 0 && !placed.secondary) {
            placed.mismatch = match.mismatch;
        }
    }
    return placed;
}
