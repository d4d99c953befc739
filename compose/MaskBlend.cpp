#include "compose/MaskBlend.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace compose {

namespace {

// round(x / 255) for x from 0 to 255 x the largest value of T.
template <typename T>
inline T DivideBy255(std::uint32_t x)
{
    if constexpr (sizeof(T) == 1) {
        // Without a division, exact up to 255 x 255.
        x += 128;
        return T((x + (x >> 8)) >> 8);
    } else {
        return T((x + 127) / 255);
    }
}

// DivideBy255 in eight 16-bit lanes: x + 128 + ((x + 128) >> 8) stays below 65536.
inline __m128i DivideBy255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// The blend of eight 8-bit values held in the low bytes of 16-bit lanes.
inline __m128i BlendLanes(__m128i p, __m128i s, __m128i weight)
{
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), weight);
    return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(p, keep), _mm_mullo_epi16(s, weight)));
}

// Four-byte pixels [x, end) blended four at a time, each pixel's weight spread over its bytes;
// the pixels left over for the scalar loop are returned as the new start.
int BlendFourBytePixels(const std::uint8_t* p, const std::uint8_t* s, const std::uint8_t* m, std::uint8_t* out, int x,
                        int end)
{
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= end; x += 4) {
        std::int32_t fourWeights;
        std::memcpy(&fourWeights, m + x, 4);
        const __m128i w8 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(fourWeights), zero); // w0 w1 w2 w3 in 16 bits
        const __m128i w16 = _mm_unpacklo_epi16(w8, w8);                            // w0 w0 w1 w1 ...
        const __m128i low = _mm_unpacklo_epi32(w16, w16);                          // pixels 0 and 1
        const __m128i high = _mm_unpackhi_epi32(w16, w16);                         // pixels 2 and 3
        const __m128i pp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        const __m128i ss = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * 4));
        const __m128i blendedLow =
            BlendLanes(_mm_unpacklo_epi8(pp, zero), _mm_unpacklo_epi8(ss, zero), low);
        const __m128i blendedHigh =
            BlendLanes(_mm_unpackhi_epi8(pp, zero), _mm_unpackhi_epi8(ss, zero), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(blendedLow, blendedHigh));
    }
    return x;
}

// Pixels [x, end), none of weight 0 or 255.
template <typename T>
void BlendSpan(const T* p, const T* s, const std::uint8_t* m, T* out, int x, int end, int channels)
{
    if constexpr (sizeof(T) == 1) {
        if (channels == 4)
            x = BlendFourBytePixels(p, s, m, out, x, end);
    }
    for (; x < end; ++x) {
        const std::uint32_t w = m[x];
        const std::uint32_t keep = 255 - w;
        for (int c = x * channels; c < (x + 1) * channels; ++c)
            out[c] = DivideBy255<T>(p[c] * keep + s[c] * w);
    }
}

// The end of the run of pixels from `x` on that the mask takes alike: all 0, all 255, or
// all of the secondary in part.
int RunEnd(const std::uint8_t* m, int x, int width)
{
    const std::uint8_t weight = m[x];
    const bool whole = weight == 0 || weight == 255;
    int end = x + 1;
    while (end < width && (whole ? m[end] == weight : m[end] != 0 && m[end] != 255))
        ++end;
    return end;
}

template <typename T>
void BlendRow(const T* p, const T* s, const std::uint8_t* m, T* out, int width, int channels)
{
    for (int x = 0, end = 0; x < width; x = end) {
        end = RunEnd(m, x, width);
        // Most of a result is the primary alone or the secondary alone: runs are copied.
        if (m[x] == 0 || m[x] == 255) {
            const T* source = m[x] == 0 ? p : s;
            std::memcpy(out + x * channels, source + x * channels, std::size_t(end - x) * channels * sizeof(T));
        } else {
            BlendSpan(p, s, m, out, x, end, channels);
        }
    }
}

// BlendRow with the secondary toned run by run into `toned` (a row's room), and only where
// the mask takes any of it.
template <typename T>
void BlendTonedRow(const T* p, const T* s, const std::uint8_t* m, const std::uint8_t* valid, const ToneTables& tables,
                   T* toned, T* out, int width, int channels)
{
    for (int x = 0, end = 0; x < width; x = end) {
        end = RunEnd(m, x, width);
        if (m[x] == 0) {
            std::memcpy(out + x * channels, p + x * channels, std::size_t(end - x) * channels * sizeof(T));
        } else if (m[x] == 255) {
            tables.ApplyToRun(s, valid, out, x, end, channels);
        } else {
            tables.ApplyToRun(s, valid, toned, x, end, channels);
            BlendSpan(p, toned, m, out, x, end, channels);
        }
    }
}

template <typename T>
void BlendRowsAtDepth(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask, cv::Mat& result,
                      int firstRow, int endRow, const SecondaryTones* tones)
{
    const int channels = primary.channels();
    std::vector<T> toned(tones ? std::size_t(primary.cols) * std::size_t(channels) : 0);
    for (int y = firstRow; y < endRow; ++y) {
        if (tones)
            BlendTonedRow(primary.ptr<T>(y), secondary.ptr<T>(y), mask.ptr<std::uint8_t>(y),
                          tones->validity.ptr<std::uint8_t>(y), tones->tables, toned.data(), result.ptr<T>(y),
                          primary.cols, channels);
        else
            BlendRow(primary.ptr<T>(y), secondary.ptr<T>(y), mask.ptr<std::uint8_t>(y), result.ptr<T>(y),
                     primary.cols, channels);
    }
}

} // namespace

void BlendRows(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask, cv::Mat& result, int firstRow,
               int endRow, const SecondaryTones* tones)
{
    if (primary.depth() == CV_16U)
        BlendRowsAtDepth<std::uint16_t>(primary, secondary, mask, result, firstRow, endRow, tones);
    else
        BlendRowsAtDepth<std::uint8_t>(primary, secondary, mask, result, firstRow, endRow, tones);
}

} // namespace compose
