#include "alignment/LocalAlignment.h"

#include "alignment/PhotoLayout.h"
#include "alignment/WarpBorder.h"

#include "platform/base/LogSink.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Rows warped at a time: their sampling positions stay in the cache between being computed
// and being read, and a photo of 24 megapixels needs no full-size map (8 bytes a pixel).
constexpr int BandRows = 16;

// Secondary pixels for the primary's rows [first, first + positions.rows): homography⁻¹ of
// each pixel moved by the field. Behind the secondary camera (w <= 0) is outside the photo.
void SamplingPositions(const cv::Matx33d& toSecondary, DisplacementRows& field, int first, cv::Mat& positions)
{
    const cv::Matx33f h(toSecondary);
    for (int r = 0; r < positions.rows; ++r) {
        const int y = first + r;
        const cv::Vec2f* vector = field.Row(y);
        cv::Vec2f* position = positions.ptr<cv::Vec2f>(r);
        for (int x = 0; x < positions.cols; ++x) {
            const float px = float(x) + vector[x][0];
            const float py = float(y) + vector[x][1];
            const float w = h(2, 0) * px + h(2, 1) * py + h(2, 2);
            position[x] = w > 1e-8f ? cv::Vec2f((h(0, 0) * px + h(0, 1) * py + h(0, 2)) / w,
                                                (h(1, 0) * px + h(1, 1) * py + h(1, 2)) / w)
                                    : cv::Vec2f(-1e6f, -1e6f);
        }
    }
}

const char* FailureMessage(DisplacementFailure failure)
{
    return failure == DisplacementFailure::TooLittleOverlap
        ? "AlignLocally() - too little of the photos overlaps outside the peephole - aligned by the marker pairs alone"
        : "AlignLocally() - the optical flow finds no common scene in the photos - aligned by the marker pairs alone";
}

} // namespace

void WarpThroughField(const cv::Mat& secondary, const cv::Mat& homography, const DisplacementField& field,
                      cv::Size size, int type, cv::Mat& aligned, cv::Mat& validity)
{
    // New images, never the ones the outputs held: those may be the homography's results,
    // shared with the caller.
    aligned = cv::Mat(size, type);
    validity = cv::Mat(size, CV_8UC1);
    const cv::Matx33d toSecondary = cv::Matx33d(homography).inv();
    const cv::Scalar border = WarpBorderColour(secondary);
    const int bands = (size.height + BandRows - 1) / BandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        DisplacementRows rows(field);
        cv::Mat positions(BandRows, size.width, CV_32FC2);
        // A secondary of another type is warped as it is, then converted band by band.
        const bool converted = type != secondary.type();
        cv::Mat sampled = converted ? cv::Mat(BandRows, size.width, secondary.type()) : cv::Mat();
        for (int band = range.start; band < range.end; ++band) {
            const int first = band * BandRows;
            const int count = std::min(BandRows, size.height - first);
            cv::Mat bandPositions = positions.rowRange(0, count);
            SamplingPositions(toSecondary, rows, first, bandPositions);
            cv::Mat bandPixels = aligned.rowRange(first, first + count);
            cv::Mat bandSamples = converted ? sampled.rowRange(0, count) : bandPixels;
            cv::Mat bandValidity = validity.rowRange(first, first + count);
            cv::remap(secondary, bandSamples, bandPositions, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      border);
            MarkValidPixels(bandSamples, bandValidity);
            if (converted)
                photo::ConvertPhoto(bandSamples, bandPixels);
        }
    });
}

DisplacementFailure AlignLocally(const HomographyAlignment& photos, const cv::Mat& peephole, cv::Mat& aligned,
                                 cv::Mat& validity)
{
    const DisplacementEstimate estimate =
        EstimateDisplacementField(photos.primary, photos.alignedSecondary, photos.validityMask, peephole);
    if (estimate.failure != DisplacementFailure::None) {
        base::WriteLogLine(FailureMessage(estimate.failure), LogError);
        return estimate.failure;
    }
    WarpThroughField(photos.secondary, photos.homography, estimate.field, photos.primary.size(), photos.primary.type(),
                     aligned, validity);
    return DisplacementFailure::None;
}
