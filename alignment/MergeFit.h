#pragma once
// The homography Merge warps with, fitted to the user's marker pairs, and how well each pair
// is borne out by the others.

#include <opencv2/core.hpp>

#include <vector>

struct MergeFit {
    // Secondary pixels to primary pixels, 3 x 3, 64-bit; empty when the pairs define no mapping.
    cv::Mat secondaryToPrimary;
    // One byte per pair: non-zero where the fit used the pair, 0 where the robust step left it out.
    std::vector<uchar> kept;
    // Per pair, the secondary pixels between its secondary point and where the fit of the other
    // kept pairs maps its primary point; negative where those define no mapping, as 3 pairs never do.
    std::vector<float> leaveOneOut;
    // The kept pair the others bear out least: of the largest error once the error is divided by
    // how far a click error there would be carried by the fit of the others (a pair far from
    // the rest has a large error whether it is right or not). -1 when no pair could be checked.
    int worstPair = -1;
};

// Pair i is element i of each list. With fewer than 8 pairs the fit is the least-squares
// homography of all of them. From 8 on, a robust step first leaves out, one by one, the pair
// whose leave-one-out error stands out from the others' median, then fits the rest by least
// squares. No mapping (the three lists empty) when the lists differ in length, hold fewer than
// 4 pairs or hold no four pairs without three on one line.
MergeFit FitMerge(const std::vector<cv::Point2f>& primaryPoints, const std::vector<cv::Point2f>& secondaryPoints);

// FitMerge's homography, and `kept`, when given, its bytes.
cv::Mat EstimateMergeHomography(const std::vector<cv::Point2f>& primaryPoints,
                                const std::vector<cv::Point2f>& secondaryPoints,
                                cv::OutputArray kept = cv::noArray());
