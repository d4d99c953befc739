#pragma once
// Automatic marker pairs: distinctive points found and matched on reduced copies of the two
// photographs, kept only where they fit one plane-to-plane mapping, spread over the overlap
// and placed to a fraction of a pixel at full resolution, or on the finest halved copy where
// the photo's own pixels are too soft or flat. Also the finer placement of pairs
// the user made, and how well the others bear out each pair under the mapping Merge computes.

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
    PlacedPairsDisagree, // the placed pairs' mapping is not that of all matches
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
    // Per pair, its leave-one-out error: the secondary pixels between its secondary point and
    // where Merge's fit of the other kept pairs maps its primary point. Negative where those fix
    // no mapping, as with exactly 4 pairs, where each pair is needed for the fit and none can be
    // checked.
    std::vector<float> errors;
    // Whether Merge's fit kept each pair; the others do not bear out a pair it left out.
    std::vector<bool> kept;
    // How far off the merge may be expected to be, in secondary pixels: the root mean square of
    // the kept pairs' errors. Negative when no kept pair could be checked.
    float expectedMisalignment = -1.0f;
    int worstPair = -1; // the kept pair the others bear out least (MergeFit), -1 when none could be checked
};

// The errors of at least 4 equal pairs, or nothing when they define no mapping.
std::optional<PairErrors> MeasurePairErrors(const MarkerPairs& pairs);
