#pragma once
// Tone matching of the aligned secondary image: when the two photos were taken with another
// exposure or white balance, the secondary's colours are carried over to the primary's by
// a gain and an offset per channel, so the peephole shows no step in brightness or colour.
//
// The fit reads the pixels that both images show outside the peephole, where they should
// agree. It is robust: pixels that disagree strongly (a passer-by who moved, a blink) get no
// weight, so they do not pull the line. Clipped values (0 and 255) say nothing about the
// line and are left out.

#include <opencv2/core/mat.hpp>

#include <array>
#include <vector>

namespace compose {

// primary ≈ gain × secondary + offset, per colour channel in the photos' order (blue, green,
// red, or red, green, blue: alignment/PhotoLayout.h). The offset is in 8-bit levels at
// every depth (257 16-bit units a level).
struct ToneFit {
    std::array<float, 3> gain{1.0f, 1.0f, 1.0f};
    std::array<float, 3> offset{0.0f, 0.0f, 0.0f};
};

// The fit from the pixels where `validity` (the merge's validity mask) is nonzero and
// `peephole` is zero; an empty peephole excludes nothing. All images are of one size: the
// photos 8- or 16-bit of one layout and depth (alignment/PhotoLayout.h), the masks 8-bit,
// 1-channel. With too few pixels
// to tell, a channel keeps gain 1 and offset 0.
ToneFit FitTones(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, const cv::Mat& peephole);

// A fit as per-value tables of one depth (8 or 16 bits), for toning the secondary a run of
// pixels at a time as a blend reads it, without a toned copy of the whole photo.
class ToneTables {
public:
    ToneTables(const ToneFit& fit, int depth);
    // Pixels [x, end) of a secondary's row `s` (`channels` values a pixel; a fourth, alpha, is
    // made opaque) into the same places of `out`: the fit applied where `valid` (the row of the
    // validity mask) is nonzero, black elsewhere, as ApplyTones makes them.
    void ApplyToRun(const uchar* s, const uchar* valid, uchar* out, int x, int end, int channels) const;
    void ApplyToRun(const ushort* s, const uchar* valid, ushort* out, int x, int end, int channels) const;

private:
    std::vector<uchar> eightBit;
    std::vector<ushort> sixteenBit;
};

// A new image of the secondary's type: `secondary` with `fit` applied where `validity` is
// nonzero, black elsewhere (as the warp leaves it).
cv::Mat ApplyTones(const cv::Mat& secondary, const cv::Mat& validity, const ToneFit& fit);

// The secondary fitted to the primary: ApplyTones of FitTones.
cv::Mat MatchTones(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, const cv::Mat& peephole);

} // namespace compose
