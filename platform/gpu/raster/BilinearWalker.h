#pragma once
// Bilinear sampling with CLAMP addressing along one span of pixels, as the hardware does
// it: the texel coordinate is u x width - 0.5, its fraction is kept to 8 bits, and the
// four texels are mixed with those weights. The walk is in fixed point (32 fraction bits,
// so a span of any length does not drift) and the colour arithmetic works on the four
// 8-bit channels at once in the 16-bit lanes of one 64-bit word.

#include "platform/gpu/d3d/ShaderProgram.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gpu {

// Four channels R, G, B, A of a texel, each in a 16-bit lane: bits 0, 32, 16, 48.
using Lanes = uint64_t;

constexpr Lanes LaneMask = 0x00FF00FF00FF00FFull;
constexpr Lanes LaneHalf = 0x0080008000800080ull;

inline Lanes ToLanes(uint32_t rgba)
{
    return (rgba & 0x00FF00FFu) | (static_cast<Lanes>(rgba & 0xFF00FF00u) << 24);
}

inline uint32_t FromLanes(Lanes lanes)
{
    return static_cast<uint32_t>(lanes & 0x00FF00FFu) | static_cast<uint32_t>((lanes >> 24) & 0xFF00FF00u);
}

// a x (256 - w) + b x w over 256, rounded; w in [0, 256], lanes hold 8-bit values.
inline Lanes Lerp(Lanes a, Lanes b, uint32_t w)
{
    return ((a * (256 - w) + b * w + LaneHalf) >> 8) & LaneMask;
}

// Lerp on one 8-bit channel.
inline uint32_t LerpChannel(uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w + 128) >> 8; }

// The red channel (lane 0).
inline uint32_t RedOf(Lanes lanes) { return static_cast<uint32_t>(lanes & 0xFF); }

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

inline void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// ---- The same mixes in the eight 16-bit words of an SSE2 register -------------------------
// A texel's channels R, G, B, A in words 0-3 (memory order), a second one in words 4-7. The
// products and sums are those of Lerp, none of which leaves 16 bits, and so is the rounding:
// the results are the same bytes.

// Lerp of the words of a and b, weights 256 - w in wa and w in wb.
inline __m128i LerpWords(__m128i a, __m128i b, __m128i wa, __m128i wb)
{
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(0x80)), 8);
}

// The weights of a lerp by w (0..256) in every word.
struct WordWeights {
    explicit WordWeights(uint32_t w)
        : next(_mm_set1_epi16(static_cast<short>(w))), first(_mm_sub_epi16(_mm_set1_epi16(256), next))
    {
    }
    __m128i next;   // w
    __m128i first;  // 256 - w
};

// The texel pairs at `top` and `bottom` mixed along x: words 0-3 the upper mix, 4-7 the lower.
inline __m128i MixAlongX(const uint8_t* top, const uint8_t* bottom, const WordWeights& fx)
{
    const __m128i rows = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const __m128i zero = _mm_setzero_si128();
    return LerpWords(_mm_unpacklo_epi8(rows, zero), _mm_unpackhi_epi8(rows, zero), fx.first, fx.next);
}

// MixAlongX's two words mixed along y: the sample in words 0-3.
inline __m128i MixAlongY(__m128i rows, const WordWeights& fy)
{
    return LerpWords(rows, _mm_srli_si128(rows, 8), fy.first, fy.next);
}

// Words 0-3 as a texel's bytes (each word below 256).
inline void StoreWords(uint8_t* out, __m128i words)
{
    Store32(out, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))));
}

// Four 8-bit values mixed as one lane of a bilinear sample: first along x by the fraction of
// tx, then along y by that of ty.
inline uint32_t Lerp2(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight, int64_t tx,
                      int64_t ty)
{
    const uint32_t fx = static_cast<uint32_t>(tx & 255);
    return LerpChannel(LerpChannel(topLeft, topRight, fx), LerpChannel(bottomLeft, bottomRight, fx),
                       static_cast<uint32_t>(ty & 255));
}

// Lerp2 of the byte at `top`, its right neighbour `step` bytes on, and the two below.
inline uint32_t RedMix(const uint8_t* top, std::size_t step, std::size_t rowBytes, int64_t tx, int64_t ty)
{
    return Lerp2(top[0], top[step], top[rowBytes], top[rowBytes + step], tx, ty);
}

// Samples on one texel row of a texture, all four texels inside, mixed in SSE2 words: the row
// and its weights along y are worked out once.
class RowSampler {
public:
    RowSampler(const TextureBinding& texture, int64_t texelY)
        : row(texture.data + static_cast<std::size_t>(texelY >> 8) * texture.rowPitch), pitch(texture.rowPitch),
          fy(static_cast<uint32_t>(texelY & 255))
    {
    }

    // The sample at texel column tx (8 fraction bits) in words 0-3.
    __m128i At(int64_t tx) const
    {
        const uint8_t* top = row + static_cast<std::size_t>(tx >> 8) * 4;
        return MixAlongY(MixAlongX(top, top + pitch, WordWeights(static_cast<uint32_t>(tx & 255))), fy);
    }

private:
    const uint8_t* row;
    std::size_t pitch;
    WordWeights fy;
};

class BilinearWalker {
public:
    BilinearWalker(const TextureBinding& texture, const PixelSpan& span)
        : data(texture.data), red(texture.red), pitch(texture.rowPitch), maxX(texture.width - 1),
          maxY(texture.height - 1)
    {
        constexpr double one = 4294967296.0;  // 2^32
        x = std::llround((span.u * texture.width - 0.5) * one);
        y = std::llround((span.v * texture.height - 0.5) * one);
        dx = std::llround(span.du * texture.width * one);
        dy = std::llround(span.dv * texture.height * one);
        const int64_t last = span.count > 0 ? span.count - 1 : 0;
        interior = InteriorAhead(last + 1);
        aligned = Bound() && dx == OneTexel && dy == 0 && (Fixed8(x) & 255) == 0 && (Fixed8(y) & 255) == 0 &&
                  Within(x, maxX) && Within(x + dx * last, maxX) && Within(y, maxY);
    }

    // Texels or a red plane are bound (a slot read red alone may have the plane only).
    bool Bound() const { return data != nullptr || red != nullptr; }
    // The next `count` samples (at least one) all have their four texels inside the texture.
    bool InteriorAhead(int64_t count) const
    {
        const int64_t last = count - 1;
        return Bound() && Inside(x, maxX) && Inside(x + dx * last, maxX) && Inside(y, maxY) && Inside(y + dy * last, maxY);
    }
    // Every sample of the span has all four texels inside the texture (no clamping needed).
    bool Interior() const { return interior; }
    // Every sample of the span lies on a texel centre inside the texture, one texel further
    // each step (an image drawn at its own size): both weights are 0, so the mix is that
    // texel alone, with no clamping needed.
    bool Aligned() const { return aligned; }

    Lanes SampleAligned() const
    {
        const std::size_t ix = static_cast<std::size_t>(Fixed8(x) >> 8), iy = static_cast<std::size_t>(Fixed8(y) >> 8);
        return ToLanes(Load32(data + iy * pitch + ix * 4));
    }

    Lanes SampleInterior() const
    {
        const int64_t tx = Fixed8(x), ty = Fixed8(y);
        const uint8_t* top = data + static_cast<std::size_t>(ty >> 8) * pitch + static_cast<std::size_t>(tx >> 8) * 4;
        return Mix(Load64(top), Load64(top + pitch), static_cast<uint32_t>(tx & 255), static_cast<uint32_t>(ty & 255));
    }

    // The red channel of SampleAligned, SampleInterior and SampleClamped, mixed on its own: the
    // same arithmetic as its lane (no lane carries into another), without widening the other
    // three, and read from the red plane when the binding has one.
    uint32_t RedAligned() const
    {
        const std::size_t ix = static_cast<std::size_t>(Fixed8(x) >> 8), iy = static_cast<std::size_t>(Fixed8(y) >> 8);
        return red ? red[iy * RedPitch() + ix] : data[iy * pitch + ix * 4];
    }

    uint32_t RedInterior() const
    {
        const int64_t tx = Fixed8(x), ty = Fixed8(y);
        const std::size_t ix = static_cast<std::size_t>(tx >> 8), iy = static_cast<std::size_t>(ty >> 8);
        return red ? RedMix(red + iy * RedPitch() + ix, 1, RedPitch(), tx, ty)
                   : RedMix(data + iy * pitch + ix * 4, 4, pitch, tx, ty);
    }

    uint32_t RedClamped() const
    {
        if (!Bound())
            return 0;
        const int64_t tx = Fixed8(x), ty = Fixed8(y);
        const int64_t ix = tx >> 8, iy = ty >> 8;
        const std::size_t x0 = Clamp(ix, maxX), x1 = Clamp(ix + 1, maxX);
        const std::size_t y0 = Clamp(iy, maxY), y1 = Clamp(iy + 1, maxY);
        const auto at = [&](std::size_t column, std::size_t row) -> uint32_t {
            return red ? red[row * RedPitch() + column] : data[row * pitch + column * 4];
        };
        return Lerp2(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), tx, ty);
    }

    // The texel coordinates of the current sample with 8 fraction bits: the texel index above
    // the fraction, as every sampling method above reads them.
    int64_t TexelX() const { return Fixed8(x); }
    int64_t TexelY() const { return Fixed8(y); }
    // The walk stays on one texel position along y.
    bool Level() const { return dy == 0; }

    // Either of the above, chosen for this sample alone.
    Lanes Sample() const
    {
        const int64_t ix = Fixed8(x) >> 8, iy = Fixed8(y) >> 8;
        const bool inside = data && static_cast<uint64_t>(ix) < static_cast<uint64_t>(maxX) &&
                            static_cast<uint64_t>(iy) < static_cast<uint64_t>(maxY);
        return inside ? SampleInterior() : SampleClamped();
    }

    Lanes SampleClamped() const
    {
        if (!data)
            return 0;
        const int64_t tx = Fixed8(x), ty = Fixed8(y);
        const int64_t ix = tx >> 8, iy = ty >> 8;
        const std::size_t x0 = Clamp(ix, maxX) * 4, x1 = Clamp(ix + 1, maxX) * 4;
        const uint8_t* row0 = data + Clamp(iy, maxY) * pitch;
        const uint8_t* row1 = data + Clamp(iy + 1, maxY) * pitch;
        const uint64_t top = Load32(row0 + x0) | (static_cast<uint64_t>(Load32(row0 + x1)) << 32);
        const uint64_t bottom = Load32(row1 + x0) | (static_cast<uint64_t>(Load32(row1 + x1)) << 32);
        return Mix(top, bottom, static_cast<uint32_t>(tx & 255), static_cast<uint32_t>(ty & 255));
    }

    void Step()
    {
        x += dx;
        y += dy;
    }

    // Exactly `count` steps.
    void Skip(int64_t count)
    {
        x += dx * count;
        y += dy * count;
    }

    // The texels the next `count` samples (at least one) read, clamped into the texture:
    // columns [firstX, lastX] x rows [firstY, lastY]. The walk is straight, so the first and
    // the last sample bound it.
    void TexelsAhead(int64_t count, int& firstX, int& lastX, int& firstY, int& lastY) const
    {
        const int64_t x0 = Fixed8(x) >> 8, x1 = Fixed8(x + dx * (count - 1)) >> 8;
        const int64_t y0 = Fixed8(y) >> 8, y1 = Fixed8(y + dy * (count - 1)) >> 8;
        firstX = int(Clamp(std::min(x0, x1), maxX));
        lastX = int(Clamp(std::max(x0, x1) + 1, maxX));
        firstY = int(Clamp(std::min(y0, y1), maxY));
        lastY = int(Clamp(std::max(y0, y1) + 1, maxY));
    }

private:
    static constexpr int64_t OneTexel = int64_t{1} << 32;

    // Texel coordinate rounded to 8 fraction bits.
    static int64_t Fixed8(int64_t fixed32) { return (fixed32 + (int64_t{1} << 23)) >> 24; }

    static bool Inside(int64_t fixed32, int max)
    {
        const int64_t index = Fixed8(fixed32) >> 8;
        return index >= 0 && index < max;
    }

    // The texel itself, not its right or lower neighbour, is inside.
    static bool Within(int64_t fixed32, int max)
    {
        const int64_t index = Fixed8(fixed32) >> 8;
        return index >= 0 && index <= max;
    }

    static std::size_t Clamp(int64_t index, int max) { return static_cast<std::size_t>(std::clamp<int64_t>(index, 0, max)); }

    std::size_t RedPitch() const { return static_cast<std::size_t>(maxX) + 1; }

    // Two texel pairs (left in the low word) mixed by 8-bit fractions fx, fy.
    static Lanes Mix(uint64_t top, uint64_t bottom, uint32_t fx, uint32_t fy)
    {
        const Lanes upper = Lerp(ToLanes(static_cast<uint32_t>(top)), ToLanes(static_cast<uint32_t>(top >> 32)), fx);
        const Lanes lower =
            Lerp(ToLanes(static_cast<uint32_t>(bottom)), ToLanes(static_cast<uint32_t>(bottom >> 32)), fx);
        return Lerp(upper, lower, fy);
    }

    const uint8_t* data;
    const uint8_t* red;  // the red plane, rows maxX + 1 bytes apart, or null
    std::size_t pitch;
    int maxX;
    int maxY;
    int64_t x = 0, y = 0, dx = 0, dy = 0;
    bool interior = false;
    bool aligned = false;
};

} // namespace gpu
