/*
 * Draws a scaled image onto a target with bilinear sampling, weighting the pixels at the rim of
 * the area by how much of them it covers. BlendScaledBitmap clips the area to whole pixels and
 * fills one read-only Blend, which the pool's workers share. Each worker calls Row for its own
 * bands of rows, so no two write the same pixel. The target must hold four bytes a pixel with
 * premultiplied colour.
 */
#include "platform/gpu/ScaledBitmapBlend.h"

#include "platform/gpu/BilinearWalker.h"
#include "platform/gpu/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace gpu {
namespace {

constexpr int BandRows = 8;

// How much of pixel [i, i + 1) lies inside [low, high).
double Overlap(int i, double low, double high)
{
    // For a range of 2.25 to 5.5, pixel 2 gives 0.75, pixel 3 gives 1, pixel 5 gives 0.5, and
    // pixel 6 comes out negative and is clamped to 0.
    return std::clamp(std::min(i + 1.0, high) - std::max(double(i), low), 0.0, 1.0);
}

// Premultiplied source-over of `colour` scaled by alpha (0..256) onto the pixel at `pixel`.
inline void BlendPixel(uint8_t* pixel, Lanes colour, uint32_t alpha)
{
    // An alpha of 256 rather than 255 means full strength, as the shift by 8 then cancels it
    // exactly.
    const Lanes source = ((colour * alpha + LaneHalf) >> 8) & LaneMask;
    const uint32_t keep = 255 - static_cast<uint32_t>(source >> 48);
    const Lanes t = ToLanes(Load32(pixel)) * keep + LaneHalf;
    const Lanes kept = ((t + ((t >> 8) & LaneMask)) >> 8) & LaneMask;  // / 255, rounded
    // With premultiplied colour no source channel exceeds the source alpha and no kept channel
    // exceeds keep, so the sum stays within 255 and can't carry into the next lane.
    Store32(pixel, FromLanes(source + kept));
}

struct Blend {
    uint8_t* targetBits;
    std::size_t targetPitch;
    TextureBinding source;
    AxisMap x, y;
    QRectF area;
    float opacity;
    int firstColumn, lastColumn;  // inclusive

    void Row(int row) const
    {
        const double rowCover = Overlap(row, area.top(), area.bottom());
        if (rowCover <= 0)
            return;
        const int count = lastColumn - firstColumn + 1;
        // Maps the pixel's centre back into the source, as a fraction of its width. With scale 2,
        // offset 10 and a source 100 wide, column 13 gives (13.5 - 10) / 2 = 1.75, so u is 0.0175
        // and grows by 0.005 a column.
        const double u = ((firstColumn + 0.5 - x.offset) / x.scale) / source.width;
        const double v = ((row + 0.5 - y.offset) / y.scale) / source.height;
        const PixelSpan span{nullptr, count, u, v, 1.0 / (x.scale * source.width), 0.0};
        BilinearWalker walker(source, span);
        uint8_t* pixel = targetBits + std::size_t(row) * targetPitch + std::size_t(firstColumn) * 4;
        const auto alphaAt = [&](int column) {
            // Row and column cover multiply, so a corner pixel half covered both ways gets 0.5 *
            // 0.5 * 256 = 64 at full opacity.
            return static_cast<uint32_t>(std::lround(opacity * rowCover * Overlap(column, area.left(), area.right()) * 256));
        };
        const auto blendEdge = [&](int column) {
            BlendPixel(pixel, walker.Sample(), alphaAt(column));
            walker.Step();
            pixel += 4;
        };
        blendEdge(firstColumn);
        const int innerCount = count - 2;
        if (innerCount > 0) {
            const uint32_t inner = static_cast<uint32_t>(std::lround(opacity * rowCover * 256));
            // Only the edge columns can need clamping; the columns between are checked once.
            if (walker.InteriorAhead(innerCount))
                BlendInner<true>(walker, pixel, innerCount, inner);
            else
                BlendInner<false>(walker, pixel, innerCount, inner);
        }
        // With a single column the first call has already blended it, and its Overlap took both
        // sides into account.
        if (count > 1)
            blendEdge(lastColumn);
    }

    // The walker and pixel are taken by reference, so the last edge column carries on where this
    // loop stops.
    template <bool Interior>
    static void BlendInner(BilinearWalker& walker, uint8_t*& pixel, int count, uint32_t alpha)
    {
        for (int i = 0; i < count; ++i, pixel += 4) {
            BlendPixel(pixel, Interior ? walker.SampleInterior() : walker.Sample(), alpha);
            walker.Step();
        }
    }
};

} // namespace

void BlendScaledBitmap(QImage& target, const QImage& source, AxisMap x, AxisMap y, const QRectF& area, float opacity)
{
    const int firstRow = std::max(0, int(std::floor(area.top())));
    // The end of the area is exclusive: a bottom of 5.0 ends at row 4, one of 5.5 at row 5.
    const int lastRow = std::min(target.height() - 1, int(std::ceil(area.bottom())) - 1);
    const int firstColumn = std::max(0, int(std::floor(area.left())));
    const int lastColumn = std::min(target.width() - 1, int(std::ceil(area.right())) - 1);
    // A zero scale would be divided by in Row.
    if (source.isNull() || firstRow > lastRow || firstColumn > lastColumn || x.scale == 0 || y.scale == 0)
        return;
    // bits() once, here: it may detach, which must not happen on the workers.
    const Blend blend{target.bits(),
                      std::size_t(target.bytesPerLine()),
                      {source.constBits(), source.width(), source.height(), std::size_t(source.bytesPerLine())},
                      x,
                      y,
                      area,
                      std::clamp(opacity, 0.0f, 1.0f),
                      firstColumn,
                      lastColumn};
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = pool.Concurrency();
    pool.Run(parts, [&](int part) {
        for (int row = firstRow; row <= lastRow; ++row) {
            // With 4 parts, rows 0 to 7 go to part 0, rows 8 to 15 to part 1, and rows 32 to 39 to
            // part 0 again.
            if ((row / BandRows) % parts == part)
                blend.Row(row);
        }
    });
}

} // namespace gpu
