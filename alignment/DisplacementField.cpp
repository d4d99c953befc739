#include "alignment/DisplacementField.h"

#include "alignment/MembraneFill.h"
#include "alignment/PhotoLayout.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The flow runs on copies whose longer side is at most this: at 24 megapixels a reduction by
// 6, which keeps the flow's time and the field's memory small; depth changes the
// displacement smoothly except at object edges, where the membrane blurs it anyway.
constexpr int WorkingLongSide = 1024;

// Photos smaller than this on a side give the flow's patches nothing to work on.
constexpr int SmallestWorkingSide = 16;

// The peephole hides the scene of one photo; flow patches that reach into it are not trusted.
// In pixels of the reduced copies, about the flow's patch radius.
constexpr int PeepholeMargin = 3;

// No vector is longer than this share of the longer side: a camera moved a few percent of the
// scene's depth shifts it by less, and longer vectors are mismatches.
constexpr double LargestDisplacementShare = 0.05;

// Below this share of the reduced pixels showing both photos outside the peephole, the
// membrane would rest on too little.
constexpr double SmallestOverlapShare = 0.05;

// Below this share of the overlap trusted, the flow found no common scene.
constexpr double SmallestTrustedShare = 0.3;

// Mean grey difference (levels, over a 5 x 5 box) above which the photos show different
// things once the flow is applied: a moved object, a blink.
constexpr double LargestDifference = 20.0;

struct Tap {
    int first;
    int second;
    float weight; // of `second`
};

// The two pixels of `count` in a row or column that a position falls between, clamped at the
// ends.
Tap PixelTap(float position, int count)
{
    const float clamped = std::clamp(position, 0.0f, float(count - 1));
    const int first = int(clamped);
    return {first, std::min(first + 1, count - 1), clamped - float(first)};
}

// Where a pixel of the primary lies on a reduced copy with `reduced` pixels for its `full`:
// a reduced pixel's centre is the centre of the block it stands for.
float ReducedPosition(float primaryPixel, int full, int reduced)
{
    return (primaryPixel + 0.5f) * float(reduced) / float(full) - 0.5f;
}

// `field` bilinearly interpolated at (x, y), in its own pixels.
cv::Vec2f Interpolate(const cv::Mat& field, float x, float y)
{
    const Tap column = PixelTap(x, field.cols);
    const Tap row = PixelTap(y, field.rows);
    const cv::Vec2f* top = field.ptr<cv::Vec2f>(row.first);
    const cv::Vec2f* bottom = field.ptr<cv::Vec2f>(row.second);
    const cv::Vec2f upper = top[column.first] * (1.0f - column.weight) + top[column.second] * column.weight;
    const cv::Vec2f lower = bottom[column.first] * (1.0f - column.weight) + bottom[column.second] * column.weight;
    return upper * (1.0f - row.weight) + lower * row.weight;
}

struct WorkingCopies {
    cv::Mat primaryColour; // the photos' layout
    cv::Mat secondaryColour; // in the primary's tones; the primary where it holds no image data
    cv::Mat primary; // grey
    cv::Mat secondary; // grey
    cv::Mat valid; // the secondary holds image data around the pixel
    cv::Mat overlap; // valid, and outside the peephole with its margin
};

cv::Size WorkingSize(cv::Size size)
{
    const int factor = std::max(1, (std::max(size.width, size.height) + WorkingLongSide - 1) / WorkingLongSide);
    return {std::max(1, (size.width + factor / 2) / factor), std::max(1, (size.height + factor / 2) / factor)};
}

cv::Mat Reduced(const cv::Mat& image, cv::Size size)
{
    if (image.size() == size)
        return image;
    cv::Mat reduced;
    cv::resize(image, reduced, size, 0.0, 0.0, cv::INTER_AREA);
    return reduced;
}

cv::Mat Grey(const cv::Mat& photo)
{
    cv::Mat grey;
    cv::cvtColor(photo, grey, photo::GreyConversion(photo));
    return grey;
}

// Interpolation in the flow reads neighbours: only pixels whose whole block and neighbours
// hold image data count.
cv::Mat ReducedValidity(const cv::Mat& validity, cv::Size size)
{
    cv::Mat valid = Reduced(validity, size) == 255;
    cv::erode(valid, valid, cv::Mat());
    return valid;
}

cv::Mat ReducedOutsidePeephole(const cv::Mat& peephole, cv::Size size)
{
    if (peephole.empty())
        return cv::Mat(size, CV_8UC1, cv::Scalar::all(255));
    cv::Mat inside = Reduced(peephole, size) > 0;
    const int side = 2 * PeepholeMargin + 1;
    cv::dilate(inside, inside, cv::getStructuringElement(cv::MORPH_ELLIPSE, {side, side}));
    return inside == 0;
}

// The secondary in the primary's tones (each channel's mean and spread over the overlap), so
// that an exposure or white balance step does not read as motion or as a moved object.
void MatchTones(WorkingCopies& copies)
{
    cv::Scalar primaryMean, primarySpread, secondaryMean, secondarySpread;
    cv::meanStdDev(copies.primaryColour, primaryMean, primarySpread, copies.overlap);
    cv::meanStdDev(copies.secondaryColour, secondaryMean, secondarySpread, copies.overlap);
    std::vector<cv::Mat> channels;
    cv::split(copies.secondaryColour, channels);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const double gain = secondarySpread[int(c)] > 1.0 ? primarySpread[int(c)] / secondarySpread[int(c)] : 1.0;
        channels[c].convertTo(channels[c], CV_8U, gain, primaryMean[int(c)] - gain * secondaryMean[int(c)]);
    }
    cv::merge(channels, copies.secondaryColour);
    // Without image data the secondary shows the primary: no motion, instead of an edge that
    // would pull the flow along the border of the warp.
    copies.primaryColour.copyTo(copies.secondaryColour, copies.valid == 0);
    copies.primary = Grey(copies.primaryColour);
    copies.secondary = Grey(copies.secondaryColour);
}

WorkingCopies MakeWorkingCopies(const cv::Mat& primary, const cv::Mat& alignedSecondary, const cv::Mat& validity,
                                const cv::Mat& peephole, cv::Size size)
{
    WorkingCopies copies;
    copies.primaryColour = photo::AtDepth(Reduced(primary, size), CV_8U);
    copies.secondaryColour = photo::AtDepth(Reduced(alignedSecondary, size), CV_8U).clone();
    copies.valid = ReducedValidity(validity, size);
    copies.overlap = copies.valid & ReducedOutsidePeephole(peephole, size);
    return copies;
}

// `from` at x shows what `to` shows at x + flow(x).
cv::Mat Flow(const cv::Mat& from, const cv::Mat& to)
{
    cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    // The reduced copies are already coarse: the flow's finest level is their full size.
    flow->setFinestScale(0);
    cv::Mat vectors;
    flow->calc(from, to, vectors);
    return vectors;
}

// Absolute sampling positions for cv::remap: x + flow(x).
cv::Mat Positions(const cv::Mat& flow)
{
    cv::Mat positions(flow.size(), CV_32FC2);
    for (int y = 0; y < flow.rows; ++y) {
        const cv::Vec2f* vector = flow.ptr<cv::Vec2f>(y);
        cv::Vec2f* position = positions.ptr<cv::Vec2f>(y);
        for (int x = 0; x < flow.cols; ++x)
            position[x] = cv::Vec2f(float(x) + vector[x][0], float(y) + vector[x][1]);
    }
    return positions;
}

// Where the photos differ once the secondary follows the flow, in any channel: the grey flow
// may match a moved object's pattern with the scene's, its colours rarely.
cv::Mat Differing(const WorkingCopies& copies, const cv::Mat& positions)
{
    cv::Mat followed;
    cv::remap(copies.secondaryColour, followed, positions, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat difference;
    cv::absdiff(copies.primaryColour, followed, difference);
    cv::Mat largest;
    cv::reduce(difference.reshape(1, int(difference.total())), largest, 1, cv::REDUCE_MAX);
    largest = largest.reshape(1, difference.rows);
    cv::blur(largest, largest, {5, 5});
    return largest > LargestDifference;
}

// Forward and backward flow agree when going there and back returns near the start; the
// tolerance grows with the motion (Sundaram, Brox and Keutzer, 2010). In reduced pixels.
bool Consistent(cv::Vec2f forward, cv::Vec2f backward)
{
    const cv::Vec2f roundTrip = forward + backward;
    return roundTrip.dot(roundTrip) <= 0.01f * (forward.dot(forward) + backward.dot(backward)) + 0.5f;
}

// The pixels whose forward vector can be trusted: in the overlap, landing on image data, not
// too long, confirmed by the backward flow and by the photos' likeness.
cv::Mat Trusted(const WorkingCopies& copies, const cv::Mat& forward, const cv::Mat& backward, float longest)
{
    const cv::Mat positions = Positions(forward);
    cv::Mat trusted = copies.overlap & ~Differing(copies, positions);
    for (int y = 0; y < forward.rows; ++y) {
        uchar* trust = trusted.ptr<uchar>(y);
        const cv::Vec2f* vector = forward.ptr<cv::Vec2f>(y);
        const cv::Vec2f* position = positions.ptr<cv::Vec2f>(y);
        for (int x = 0; x < forward.cols; ++x) {
            if (trust[x] == 0)
                continue;
            const cv::Vec2f there = position[x];
            const int column = int(std::lround(there[0]));
            const int row = int(std::lround(there[1]));
            const bool inside = std::isfinite(there[0]) && std::isfinite(there[1]) && column >= 0
                && column < forward.cols && row >= 0 && row < forward.rows;
            trust[x] = inside && copies.valid.at<uchar>(row, column) != 0 && cv::norm(vector[x]) <= longest
                    && Consistent(vector[x], Interpolate(backward, there[0], there[1]))
                ? 255
                : 0;
        }
    }
    return trusted;
}

// Vectors longer than `longest` keep their direction at that length.
void LimitLength(cv::Mat& field, float longest)
{
    field.forEach<cv::Vec2f>([longest](cv::Vec2f& vector, const int*) {
        const float length = float(cv::norm(vector));
        if (length > longest)
            vector *= longest / length;
    });
}

} // namespace

cv::Point2f DisplacementField::At(cv::Point2f primaryPixel) const
{
    const cv::Vec2f vector = Interpolate(vectors, ReducedPosition(primaryPixel.x, imageSize.width, vectors.cols),
                                         ReducedPosition(primaryPixel.y, imageSize.height, vectors.rows));
    return {vector[0], vector[1]};
}

DisplacementRows::DisplacementRows(const DisplacementField& field)
    : field(field), reducedRow(std::size_t(field.vectors.cols)), row(std::size_t(field.imageSize.width))
{
    firstColumns.reserve(row.size());
    columnWeights.reserve(row.size());
    for (int x = 0; x < field.imageSize.width; ++x) {
        const Tap tap = PixelTap(ReducedPosition(float(x), field.imageSize.width, field.vectors.cols),
                                 field.vectors.cols);
        firstColumns.push_back(tap.first);
        columnWeights.push_back(tap.weight);
    }
}

const cv::Vec2f* DisplacementRows::Row(int y)
{
    const cv::Mat& vectors = field.vectors;
    const Tap tap = PixelTap(ReducedPosition(float(y), field.imageSize.height, vectors.rows), vectors.rows);
    const cv::Vec2f* top = vectors.ptr<cv::Vec2f>(tap.first);
    const cv::Vec2f* bottom = vectors.ptr<cv::Vec2f>(tap.second);
    for (int x = 0; x < vectors.cols; ++x)
        reducedRow[x] = top[x] * (1.0f - tap.weight) + bottom[x] * tap.weight;
    const int lastColumn = vectors.cols - 1;
    for (std::size_t x = 0; x < row.size(); ++x) {
        const int first = firstColumns[x];
        const float weight = columnWeights[x];
        row[x] = reducedRow[first] * (1.0f - weight) + reducedRow[std::min(first + 1, lastColumn)] * weight;
    }
    return row.data();
}

DisplacementEstimate EstimateDisplacementField(const cv::Mat& primary, const cv::Mat& alignedSecondary,
                                               const cv::Mat& validity, const cv::Mat& peephole)
{
    const cv::Size size = WorkingSize(primary.size());
    if (std::min(size.width, size.height) < SmallestWorkingSide)
        return {{}, DisplacementFailure::TooLittleOverlap};
    WorkingCopies copies = MakeWorkingCopies(primary, alignedSecondary, validity, peephole, size);
    const int overlap = cv::countNonZero(copies.overlap);
    if (double(overlap) < SmallestOverlapShare * double(size.area()))
        return {{}, DisplacementFailure::TooLittleOverlap};
    MatchTones(copies);

    cv::Mat forward = Flow(copies.primary, copies.secondary);
    const cv::Mat backward = Flow(copies.secondary, copies.primary);
    const float scale = float(primary.cols) / float(size.width);
    const float longest = float(LargestDisplacementShare * std::max(primary.cols, primary.rows)) / scale;
    const cv::Mat trusted = Trusted(copies, forward, backward, longest);
    if (double(cv::countNonZero(trusted)) < SmallestTrustedShare * double(overlap))
        return {{}, DisplacementFailure::FlowFailed};

    FillMembrane(forward, trusted);
    LimitLength(forward, longest);
    // In pixels of the primary from here on.
    cv::multiply(forward, cv::Scalar(scale, float(primary.rows) / float(size.height)), forward);
    return {{forward, primary.size()}, DisplacementFailure::None};
}
