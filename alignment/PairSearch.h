#pragma once
// Automatic marker pairs: distinctive points found and matched on reduced copies of the two
// photographs, kept only where they fit one plane-to-plane mapping, spread over the overlap
// and placed to a fraction of a pixel at full resolution. Also the finer placement of pairs
// the user made, and the error of each pair under the mapping Merge computes.

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

// Pair i is element i of each list, in pixels of its own photograph.
struct MarkerPairs {
    std::vector<cv::Point2f> primary;
    std::vector<cv::Point2f> secondary;
};

enum class PairSearchFailure {
    None,
    TooFewPoints, // a photo has too few distinctive points (flat, blurred or tiny)
    TooFewMatches, // few points of one photo resemble points of the other
    NoCommonMapping, // the matches agree on no plane-to-plane mapping: unrelated photos
    DegenerateMapping, // the mapping folds, squashes or rests on a small spot
    TooFewAccuratePairs, // too few matches could be placed to a fraction of a pixel
};

// Why no pairs were found, as a phrase for the user ("the photos have too few matches").
const char* PairSearchFailureText(PairSearchFailure failure);

struct PairSearchOptions {
    // The longest side of the copies the points are found on, in pixels: a longer photo is
    // reduced by the smallest whole factor that brings it within this.
    int reducedLongSide = 1000;
    int maxPairs = 12;
};

struct PairSearchResult {
    MarkerPairs pairs; // empty when the search failed
    PairSearchFailure failure = PairSearchFailure::None;
};

// Up to options.maxPairs new pairs for two 8-bit colour photographs (either layout of
// PhotoLayout.h), spread over their overlap and away from `existingPrimary` (the primary
// points of pairs already placed).
// Nothing, with the reason logged and returned, when no reliable mapping exists.
PairSearchResult FindMarkerPairs(const cv::Mat& primary, const cv::Mat& secondary,
                                 const std::vector<cv::Point2f>& existingPrimary = {},
                                 const PairSearchOptions& options = {});

struct PairRefinement {
    std::vector<cv::Point2f> secondary; // refined where matched, else as given
    std::vector<int> unmatched; // indexes of the pairs left where they were, ascending
};

// Moves each secondary point to the sub-pixel position whose surroundings best match those
// of its primary point, the patches compared under the turn and scale of all pairs. Pairs
// that cannot be matched stay; with fewer than 4 equal pairs every pair stays.
PairRefinement RefineMarkerPairs(const cv::Mat& primary, const cv::Mat& secondary, const MarkerPairs& pairs);

struct PairErrors {
    // Secondary pixels between each secondary point and where the mapping Merge computes
    // puts its primary point.
    std::vector<float> errors;
    // Whether the robust fit kept each pair.
    std::vector<bool> kept;
    float meanKeptError = 0.0f;
};

// The errors of at least 4 equal pairs, or nothing when they define no mapping.
std::optional<PairErrors> MeasurePairErrors(const MarkerPairs& pairs);
