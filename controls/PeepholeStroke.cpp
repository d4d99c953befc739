/*
 * Stores and loads peephole strokes, and bounds strokes with arbitrary numbers to what an image of
 * a given size can show. Two measures drive the bounding. The farthest image corner from a
 * stroke's segment tells whether the stroke covers the image and how wide it need be at most. Half
 * the width plus EdgePixels is the margin by which the image is grown before the segment is
 * clipped to it. StrokeReplayRows joins them: it starts at the last covering stroke and adds up
 * the rows that the bounded strokes reach.
 */
#include "controls/PeepholeStroke.h"

#include "platform/framework/Archive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

fw::Archive& operator<<(fw::Archive& archive, const PeepholeStroke& stroke)
{
    return archive << stroke.x1 << stroke.y1 << stroke.x2 << stroke.y2 << stroke.width
                   << std::uint8_t(stroke.paint ? 1 : 0);
}

fw::Archive& operator>>(fw::Archive& archive, PeepholeStroke& stroke)
{
    // Read through a byte, because the record holds one byte and a bool must not be given a value
    // other than 0 or 1.
    std::uint8_t paint = 0;
    archive >> stroke.x1 >> stroke.y1 >> stroke.x2 >> stroke.y2 >> stroke.width >> paint;
    stroke.paint = paint != 0;
    return archive;
}

void StoreStrokeList(fw::Archive& archive, const std::vector<PeepholeStroke>& strokes)
{
    // The count is written as 32 bits whatever the size of std::size_t, since LoadStrokeList reads
    // 32 bits back.
    archive << std::uint32_t(strokes.size());
    for (const PeepholeStroke& stroke : strokes)
        archive << stroke;
}

void LoadStrokeList(fw::Archive& archive, std::vector<PeepholeStroke>& strokes)
{
    std::uint32_t count = 0;
    archive >> count;
    // No memory is reserved from the count: it comes from the file, so the list grows only with
    // strokes really read.
    for (std::uint32_t i = 0; i < count; ++i) {
        PeepholeStroke stroke;
        archive >> stroke;
        strokes.push_back(stroke);
    }
}

namespace {

struct Point {
    double x;
    double y;
};

// The outer corners of the image's pixels (pixel centres are on whole numbers).
std::array<Point, 4> ImageCorners(float imageWidth, float imageHeight)
{
    // A pixel reaches half a unit to either side of its centre: with a width of 100 the centres
    // run from 0 to 99 and the right edge is at 99.5.
    const double right = double(imageWidth) - 0.5;
    const double bottom = double(imageHeight) - 0.5;
    return {Point{-0.5, -0.5}, Point{right, -0.5}, Point{-0.5, bottom}, Point{right, bottom}};
}

// Projects the point onto the segment's line and holds the result between the two ends, so beyond
// an end the distance is to the end itself. For (0, 0)-(10, 0) and the point (13, 4), along is 130
// / 100, held to 1, and the distance is hypot(3, 4) = 5.
double DistanceToSegment(const PeepholeStroke& stroke, Point point)
{
    const double dx = double(stroke.x2) - stroke.x1;
    const double dy = double(stroke.y2) - stroke.y1;
    const double lengthSquared = dx * dx + dy * dy;
    // Stays 0 for a segment of no length, which would divide by zero below; the distance is then
    // to its single point.
    double along = 0.0;
    if (lengthSquared > 0.0)
        along = std::clamp(((point.x - stroke.x1) * dx + (point.y - stroke.y1) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(point.x - (stroke.x1 + along * dx), point.y - (stroke.y1 + along * dy));
}

// The distance to a segment is a convex function of the point, so over a rectangle it is greatest
// at a corner and four distances are enough.
double FarthestCornerDistance(const PeepholeStroke& stroke, float imageWidth, float imageHeight)
{
    double farthest = 0.0;
    for (const Point corner : ImageCorners(imageWidth, imageHeight))
        farthest = std::max(farthest, DistanceToSegment(stroke, corner));
    return farthest;
}

// An infinite width passes, unlike an infinite coordinate: StrokeOnImage bounds the width, but a
// segment without finite ends cannot be clipped.
bool IsFinite(const PeepholeStroke& stroke)
{
    return std::isfinite(stroke.x1) && std::isfinite(stroke.y1) && std::isfinite(stroke.x2)
        && std::isfinite(stroke.y2) && !std::isnan(stroke.width);
}

// Anti-aliasing reaches about a pixel beyond the nominal edge.
constexpr double EdgePixels = 2.0;

// Clips the segment to the image grown by `margin` on every side (Liang-Barsky); false when
// no part of it lies there. A point of the segment outside that box is farther than `margin`
// from every pixel along one axis alone, so its paint cannot reach the image.
bool ClipToGrownImage(PeepholeStroke& stroke, float imageWidth, float imageHeight, double margin)
{
    const double x1 = stroke.x1;
    const double y1 = stroke.y1;
    const double dx = double(stroke.x2) - x1;
    const double dy = double(stroke.y2) - y1;
    const double low[2] = {-0.5 - margin, -0.5 - margin};
    const double high[2] = {imageWidth - 0.5 + margin, imageHeight - 0.5 + margin};
    const double start[2] = {x1, y1};
    const double delta[2] = {dx, dy};
    // The part of the segment still inside, as fractions of its length; each axis can only narrow
    // it. From x = -100 to 300 on an image 100 wide with a margin of 10, the limits are -10.5 and
    // 109.5, giving 0.22375 to 0.52375.
    double enter = 0.0;
    double leave = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        // A segment that does not move along this axis is inside or outside for its whole length,
        // and has no delta to divide by.
        if (delta[axis] == 0.0) {
            if (start[axis] < low[axis] || start[axis] > high[axis])
                return false;
            continue;
        }
        double t1 = (low[axis] - start[axis]) / delta[axis];
        double t2 = (high[axis] - start[axis]) / delta[axis];
        // A segment running towards smaller coordinates meets the high limit first.
        if (t1 > t2)
            std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
    }
    // The segment has left one axis's range before entering the other's, or the box lies beyond
    // one of its ends.
    if (enter > leave)
        return false;
    // Both ends are computed from the copies taken at the top, as these assignments overwrite the
    // stroke's own start.
    stroke.x1 = float(x1 + enter * dx);
    stroke.y1 = float(y1 + enter * dy);
    stroke.x2 = float(x1 + leave * dx);
    stroke.y2 = float(y1 + leave * dy);
    return true;
}

} // namespace

std::optional<PeepholeStroke> StrokeOnImage(const PeepholeStroke& stroke, float imageWidth, float imageHeight)
{
    if (!IsFinite(stroke))
        return std::nullopt;
    PeepholeStroke bounded = stroke;
    // One pixel more, so that the bounded stroke still counts as covering the image.
    const double widest = 2.0 * (FarthestCornerDistance(stroke, imageWidth, imageHeight) + EdgePixels) + 1.0;
    if (double(stroke.width) > widest)
        bounded.width = float(widest);
    // The margin comes from the bounded width, so the width must be bounded first. A negative
    // width counts as 0.
    if (!ClipToGrownImage(bounded, imageWidth, imageHeight, std::max(0.0, double(bounded.width)) / 2.0 + EdgePixels))
        return std::nullopt;
    return bounded;
}

bool CoversImage(const PeepholeStroke& stroke, float imageWidth, float imageHeight)
{
    // The paint is every point within half the width of the segment; the image's rectangle
    // lies inside that convex shape when all four corners do.
    return IsFinite(stroke)
        && FarthestCornerDistance(stroke, imageWidth, imageHeight) + EdgePixels <= double(stroke.width) / 2.0;
}

std::size_t FirstVisibleStroke(const std::vector<PeepholeStroke>& strokes, float imageWidth, float imageHeight)
{
    // Runs from the back, so the first hit is the last covering stroke. The paint flag is not
    // asked: an erasing stroke that covers the image hides the earlier ones too. i stays one above
    // the index, as an unsigned index cannot drop below 0 to end the loop.
    for (std::size_t i = strokes.size(); i > 0; --i) {
        if (CoversImage(strokes[i - 1], imageWidth, imageHeight))
            return i - 1;
    }
    return 0;
}

std::uint64_t StrokeReplayRows(const std::vector<PeepholeStroke>& strokes, float imageWidth, float imageHeight)
{
    std::uint64_t rows = 0;
    for (std::size_t i = FirstVisibleStroke(strokes, imageWidth, imageHeight); i < strokes.size(); ++i) {
        // Counted before the stroke is bounded, so one that draws nothing still costs its setup.
        rows += StrokeSetupRows;
        const std::optional<PeepholeStroke> drawn = StrokeOnImage(strokes[i], imageWidth, imageHeight);
        if (!drawn)
            continue;
        // The same reach as the clipping margin. For y from 10 to 30 and a width of 20 it is 12:
        // the rows run from 0 (held up from -2) to 42, and the stroke adds 20 + 42 = 62 on a tall
        // enough image.
        const double reach = std::max(0.0, double(drawn->width)) / 2.0 + EdgePixels;
        const double top = std::max(0.0, std::min(drawn->y1, drawn->y2) - reach);
        const double bottom = std::min(double(imageHeight), std::max(drawn->y1, drawn->y2) + reach);
        // A stroke clipped to the grown box may still end above or below the image; the test keeps
        // a negative height out of the unsigned sum.
        if (bottom > top)
            rows += std::uint64_t(std::ceil(bottom - top));
    }
    return rows;
}
