#include "platform/gpu/d2d/ScaledBitmapBlend.h"

#include "platform/gpu/raster/BilinearWalker.h"
#include "platform/gpu/raster/WorkerPool.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace gpu {
namespace {

constexpr int BandRows = 8;
// Columns checked against the uniform tiles at a time: a few tiles' worth at any zoom out.
constexpr int GroupColumns = 32;

// How much of pixel [i, i + 1) lies inside [low, high).
double Overlap(int i, double low, double high)
{
    return std::clamp(std::min(i + 1.0, high) - std::max(double(i), low), 0.0, 1.0);
}

// `colour` scaled by alpha (0..256), as source-over adds it.
inline Lanes Scaled(Lanes colour, uint32_t alpha)
{
    return ((colour * alpha + LaneHalf) >> 8) & LaneMask;
}

// Premultiplied source-over of an already scaled source onto the pixel at `pixel`.
inline void BlendScaled(uint8_t* pixel, Lanes source)
{
    const uint32_t keep = 255 - static_cast<uint32_t>(source >> 48);
    const Lanes t = ToLanes(Load32(pixel)) * keep + LaneHalf;
    const Lanes kept = ((t + ((t >> 8) & LaneMask)) >> 8) & LaneMask;  // / 255, rounded
    Store32(pixel, FromLanes(source + kept));
}

// Premultiplied source-over of `colour` scaled by alpha (0..256) onto the pixel at `pixel`.
inline void BlendPixel(uint8_t* pixel, Lanes colour, uint32_t alpha)
{
    BlendScaled(pixel, Scaled(colour, alpha));
}

// BlendScaled of a sample in words 0-3 (see MixAlongX), scaled by the alpha in every word, in
// SSE2 words: the same products and sums per channel.
inline void BlendWords(uint8_t* pixel, __m128i colour, __m128i alpha)
{
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i source = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(colour, alpha), half), 8);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128i target = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load32(pixel))), _mm_setzero_si128());
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(target, keep), half);
    const __m128i kept = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    StoreWords(pixel, _mm_and_si128(_mm_add_epi16(kept, source), _mm_set1_epi16(0xFF)));
}

// BlendScaled of one colour over a run of pixels, four at a time in the 16-bit lanes of SSE2
// registers: the same products, sums and shifts per channel, none of which leaves 16 bits,
// and each result keeps its low byte as FromLanes does.
class FillBlend {
public:
    FillBlend(uint32_t colour, uint32_t alpha) : source(Scaled(ToLanes(colour), alpha)) {}

    // Nothing is added and all is kept: x 255 / 255 rounds back to every byte value.
    bool LeavesPixels() const { return source == 0; }

    void Apply(uint8_t* pixels, int count) const
    {
        const auto lane = [&](int shift) { return static_cast<short>((source >> shift) & 0xFFFF); };
        // Memory order R, G, B, A is lanes 0, 2, 1, 3 of the 64-bit word.
        const __m128i add = _mm_setr_epi16(lane(0), lane(32), lane(16), lane(48), lane(0), lane(32), lane(16), lane(48));
        const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - (source >> 48)));
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i lowByte = _mm_set1_epi16(0xFF);
        const __m128i zero = _mm_setzero_si128();
        const auto blend = [&](__m128i channels) {
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, keep), half);
            const __m128i kept = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            return _mm_and_si128(_mm_add_epi16(kept, add), lowByte);
        };
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(pixels + std::size_t(i) * 4);
            const __m128i four = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_packus_epi16(blend(_mm_unpacklo_epi8(four, zero)),
                                                  blend(_mm_unpackhi_epi8(four, zero))));
        }
        for (; i < count; ++i)
            BlendScaled(pixels + std::size_t(i) * 4, source);
    }

private:
    Lanes source;
};

struct Blend {
    uint8_t* targetBits;
    std::size_t targetPitch;
    TextureBinding source;
    const UniformTiles* tiles;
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
        const double u = ((firstColumn + 0.5 - x.offset) / x.scale) / source.width;
        const double v = ((row + 0.5 - y.offset) / y.scale) / source.height;
        const PixelSpan span{nullptr, count, u, v, 1.0 / (x.scale * source.width), 0.0};
        BilinearWalker walker(source, span);
        uint8_t* pixel = targetBits + std::size_t(row) * targetPitch + std::size_t(firstColumn) * 4;
        const auto alphaAt = [&](int column) {
            return static_cast<uint32_t>(std::lround(opacity * rowCover * Overlap(column, area.left(), area.right()) * 256));
        };
        const auto blendEdge = [&](int column) {
            BlendPixel(pixel, EdgeSample(walker), alphaAt(column));
            walker.Step();
            pixel += 4;
        };
        blendEdge(firstColumn);
        const int innerCount = count - 2;
        if (innerCount > 0) {
            // Only the edge columns have partial coverage.
            const uint32_t inner = static_cast<uint32_t>(std::lround(opacity * rowCover * 256));
            if (tiles)
                BlendInnerOverTiles(walker, pixel, innerCount, inner);
            else
                BlendInner(walker, pixel, innerCount, inner);
        }
        if (count > 1)
            blendEdge(lastColumn);
    }

    // The sample of an edge column: the fill colour where its texels lie in uniform tiles.
    Lanes EdgeSample(const BilinearWalker& walker) const
    {
        return tiles && UniformAhead(walker, 1) ? ToLanes(tiles->Colour()) : walker.Sample();
    }

    // The next `count` samples read uniform tiles alone.
    bool UniformAhead(const BilinearWalker& walker, int count) const
    {
        int firstX, lastX, firstY, lastY;
        walker.TexelsAhead(count, firstX, lastX, firstY, lastY);
        return tiles->Uniform(firstX, lastX, firstY, lastY);
    }

    // Groups whose texels all lie in uniform tiles blend the fill colour; the others sample.
    void BlendInnerOverTiles(BilinearWalker& walker, uint8_t*& pixel, int count, uint32_t alpha) const
    {
        const FillBlend fill(tiles->Colour(), alpha);
        for (int done = 0; done < count;) {
            const int group = std::min(GroupColumns, count - done);
            if (UniformAhead(walker, group)) {
                if (!fill.LeavesPixels())
                    fill.Apply(pixel, group);
                walker.Skip(group);
                pixel += std::size_t(group) * 4;
            } else {
                BlendInner(walker, pixel, group, alpha);
            }
            done += group;
        }
    }

    // Only the edge columns can need clamping; the columns between are checked once.
    void BlendInner(BilinearWalker& walker, uint8_t*& pixel, int count, uint32_t alpha) const
    {
        if (walker.Level() && walker.InteriorAhead(count)) {
            BlendInteriorRow(walker, pixel, count, alpha);
            return;
        }
        for (int i = 0; i < count; ++i, pixel += 4) {
            BlendPixel(pixel, walker.Sample(), alpha);
            walker.Step();
        }
    }

    // Samples along one texel row, all four texels inside: the row and its weights are kept.
    void BlendInteriorRow(BilinearWalker& walker, uint8_t*& pixel, int count, uint32_t alpha) const
    {
        const RowSampler sampler(source, walker.TexelY());
        const __m128i alphaWords = _mm_set1_epi16(static_cast<short>(alpha));
        for (int i = 0; i < count; ++i, pixel += 4, walker.Step())
            BlendWords(pixel, sampler.At(walker.TexelX()), alphaWords);
    }
};

} // namespace

void BlendScaledBitmap(QImage& target, const QImage& source, const UniformTiles* sourceTiles, AxisMap x, AxisMap y,
                       const QRectF& area, float opacity)
{
    const int firstRow = std::max(0, int(std::floor(area.top())));
    const int lastRow = std::min(target.height() - 1, int(std::ceil(area.bottom())) - 1);
    const int firstColumn = std::max(0, int(std::floor(area.left())));
    const int lastColumn = std::min(target.width() - 1, int(std::ceil(area.right())) - 1);
    if (source.isNull() || firstRow > lastRow || firstColumn > lastColumn || x.scale == 0 || y.scale == 0)
        return;
    // bits() once, here: it may detach, which must not happen on the workers.
    const Blend blend{target.bits(),
                      std::size_t(target.bytesPerLine()),
                      {source.constBits(), source.width(), source.height(), std::size_t(source.bytesPerLine())},
                      sourceTiles,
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
            if ((row / BandRows) % parts == part)
                blend.Row(row);
        }
    });
}

} // namespace gpu
