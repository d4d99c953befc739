#pragma once
// Where the scene seen by each pixel of the primary lies in the homography's aligned
// secondary, once the scene has depth: a dense displacement field, held at reduced
// resolution. Optical flow measures it where both photos show the same scene; a smooth
// membrane carries it under the peephole and wherever the flow cannot be trusted.

#include <opencv2/core.hpp>

#include <vector>

struct DisplacementField {
    // One vector per pixel of a reduced copy of the primary, in pixels of the primary: the
    // primary's pixel x shows what the aligned secondary shows at x + vector.
    cv::Mat vectors; // 32-bit float, 2 channels
    cv::Size imageSize; // the primary's

    // The vector at a pixel of the primary, bilinearly interpolated (reduced pixel centres
    // sit at the centres of the blocks they stand for).
    cv::Point2f At(cv::Point2f primaryPixel) const;
};

// The field at every pixel of the primary, row by row, for a pass over the full photo: each
// row costs one interpolation between two reduced rows and one along the row.
class DisplacementRows {
public:
    explicit DisplacementRows(const DisplacementField& field);
    // The vectors of the primary's row y, one per column.
    const cv::Vec2f* Row(int y);

private:
    const DisplacementField& field;
    std::vector<int> firstColumns; // the reduced columns left of each primary column
    std::vector<float> columnWeights; // of the reduced column right of it
    std::vector<cv::Vec2f> reducedRow;
    std::vector<cv::Vec2f> row;
};

enum class DisplacementFailure {
    None,
    TooLittleOverlap, // too few pixels outside the peephole show both photos
    FlowFailed, // the flow is consistent almost nowhere: the photos do not show one scene
};

struct DisplacementEstimate {
    DisplacementField field; // empty on failure
    DisplacementFailure failure = DisplacementFailure::None;
};

// The field between `primary` and `alignedSecondary` (8-bit colour photos of one size and
// layout, PhotoLayout.h), trusted only where `validity` is non-zero, `peephole` is zero (an
// empty peephole excludes nothing), forward and backward flow agree and the photos look
// alike once the flow is applied. No vector is longer than 5 % of the primary's longer side.
DisplacementEstimate EstimateDisplacementField(const cv::Mat& primary, const cv::Mat& alignedSecondary,
                                               const cv::Mat& validity, const cv::Mat& peephole);
