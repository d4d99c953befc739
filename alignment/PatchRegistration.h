#pragma once
// Sub-pixel placement of one secondary point: the patch around a primary point is sought in
// the secondary photo, seen through the local shape of a homography, at full resolution.

#include <opencv2/core.hpp>

#include <optional>

enum class PatchMismatch {
    None,
    FlatTexture, // the primary patch has no structure in two directions (flat, or an edge)
    OutsideOverlap, // a patch or its search area leaves one of the photos
    TooFarOff, // the best match lies at or beyond the edge of the search area
    NoMatch, // nothing in the search area looks like the primary patch
};

struct PatchMatch {
    std::optional<cv::Point2f> secondary; // empty when the patch could not be matched
    PatchMismatch mismatch = PatchMismatch::None;
};

// Secondary pixels within this distance of the starting guess are searched.
inline constexpr int PatchSearchRadius = 8;

// The secondary point whose surroundings best match those of `primaryPoint`, searched
// around `secondaryGuess`. The secondary photo is sampled through `secondaryToPrimary`
// (3 x 3, 64-bit), moved so that `primaryPoint` lands on the guess: the homography gives
// the patch its turn, scale and tilt, the guess its place. Both photos are 8-bit, 3
// channels, or both grey; correlation is normalised, so brightness and contrast may differ.
PatchMatch MatchPatch(const cv::Mat& primary, const cv::Mat& secondary, cv::Point2f primaryPoint,
                      cv::Point2f secondaryGuess, const cv::Matx33d& secondaryToPrimary);
