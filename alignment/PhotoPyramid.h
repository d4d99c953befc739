#pragma once
// A photo at halving resolutions, for placing a pair where its texture is: level 0 is the photo
// itself, each level after it a grey copy of half the size of the one before.

#include "alignment/PatchRegistration.h"

#include <opencv2/core.hpp>

#include <vector>

class PhotoPyramid {
public:
    // Levels down to the finest whose pixels are no larger than `coarsestScale` photo pixels.
    PhotoPyramid(const cv::Mat& photo, int coarsestScale);

    int Levels() const { return int(levels.size()); }
    const cv::Mat& Level(int level) const { return levels[size_t(level)]; }

private:
    std::vector<cv::Mat> levels; // level 0 shares the photo's pixels
};

// MatchPatch on every level from the coarsest to the photo itself, each level starting from
// where the coarser one put the point: the point goes where the finest level that could match
// put it (photo pixels), and only a point no level could match is left unplaced, with the
// mismatch of the photo's own level.
PatchMatch PlaceOnPyramid(const PhotoPyramid& primary, const PhotoPyramid& secondary, cv::Point2f primaryPoint,
                          cv::Point2f secondaryGuess, const cv::Matx33d& secondaryToPrimary);
