/*
 * Makes the synthetic photos, marker points and masks the benchmarks run on. A gradient scene with
 * grain becomes the primary photo, and one fixed motion turns it into the secondary; the same
 * motion moves the marker points, so points and pixels agree. The shared photos are built on first
 * use and kept for the life of the process, each drawing on the ones it derives from, so a first
 * call inside a timed loop would time the building too.
 */
#include "bench/Photograph.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace bench {

namespace {

// How the secondary camera saw the scene: turned by two degrees about the centre and shifted.
cv::Mat SecondaryMotion(cv::Size size)
{
    cv::Mat motion = cv::getRotationMatrix2D(cv::Point2f(size.width / 2.0f, size.height / 2.0f), 2.0, 1.0);
    // Added to the translation column, so the shift applies after the turn: the centre (3000,
    // 2000) ends at (3240, 1840).
    motion.at<double>(0, 2) += 240.0;
    motion.at<double>(1, 2) -= 160.0;
    return motion;
}

// A smooth wave of `period` pixels, as the light across a sky or a wall.
std::vector<float> Wave(int length, float period, float phase, float amplitude)
{
    std::vector<float> values(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        values[size_t(i)] = amplitude * std::sin(6.2831853f * i / period + phase);
    return values;
}

std::vector<cv::Point2f> Moved(const std::vector<cv::Point2f>& points, cv::Size size)
{
    std::vector<cv::Point2f> moved;
    cv::transform(points, moved, SecondaryMotion(size));
    return moved;
}

} // namespace

// Separable gradients per channel (a wave along x plus one along y) with Gaussian grain; at
// 16 bits the same scene 257 times finer, so the low bytes carry the gradients' fractions
// and the grain, as a developed raw photo's do.
template <typename Sample>
cv::Mat MakeGradients(cv::Size size, float scale)
{
    cv::Mat photo(size, CV_MAKETYPE(cv::DataDepth<Sample>::value, 3));
    // With amplitudes 60 and 45 the sums stay between 110 - 105 = 5 and 140 + 105 = 245, so the
    // gradients themselves never clip at either depth.
    const float bases[3] = {110.0f, 125.0f, 140.0f};
    std::vector<float> across[3], down[3];
    for (int c = 0; c < 3; ++c) {
        across[c] = Wave(size.width, 3100.0f + 700.0f * c, 0.9f * c, 60.0f);
        down[c] = Wave(size.height, 1900.0f + 500.0f * c, 1.7f * c, 45.0f);
    }
    // Each row is written by one task and the waves are only read, so the rows need no locking.
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto* row = photo.ptr<cv::Vec<Sample, 3>>(y);
            for (int x = 0; x < size.width; ++x) {
                for (int c = 0; c < 3; ++c)
                    row[x][c] = cv::saturate_cast<Sample>(scale * (bases[c] + across[c][size_t(x)] + down[c][size_t(y)]));
            }
        }
    });
    return photo;
}

cv::Mat MakePrimaryPhoto(cv::Size size, int depth)
{
    // 257 x 255 = 65535, so the 8-bit range maps exactly onto the 16-bit one.
    const float scale = depth == CV_16U ? 257.0f : 1.0f;
    cv::Mat photo = depth == CV_16U ? MakeGradients<ushort>(size, scale) : MakeGradients<uchar>(size, scale);
    cv::Mat grain(photo.size(), CV_16SC3);
    // A fixed state gives the same grain on every run. It also resets the calling thread's shared
    // OpenCV generator.
    cv::theRNG().state = 20261215;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(9.0 * scale));
    // The output type is named because photo and grain differ in depth; the sum saturates at the
    // photo's range.
    cv::add(photo, grain, photo, cv::noArray(), photo.type());
    return photo;
}

cv::Mat MakeSecondaryPhoto(const cv::Mat& primary)
{
    cv::Mat seen;
    // BORDER_REFLECT fills the corners the turned photo leaves open with mirrored scene instead of
    // black.
    cv::warpAffine(primary, seen, SecondaryMotion(primary.size()), primary.size(), cv::INTER_LINEAR,
                   cv::BORDER_REFLECT);
    return seen;
}

const cv::Mat& PrimaryPhoto()
{
    static const cv::Mat photo = MakePrimaryPhoto({PhotoWidth, PhotoHeight});
    return photo;
}

const cv::Mat& SecondaryPhoto()
{
    static const cv::Mat photo = MakeSecondaryPhoto(PrimaryPhoto());
    return photo;
}

cv::Mat ToRGBA(const cv::Mat& image)
{
    cv::Mat rgba;
    cv::cvtColor(image, rgba, image.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
    return rgba;
}

const cv::Mat& HeldPrimaryPhoto()
{
    static const cv::Mat photo = ToRGBA(PrimaryPhoto());
    return photo;
}

const cv::Mat& HeldSecondaryPhoto()
{
    static const cv::Mat photo = ToRGBA(SecondaryPhoto());
    return photo;
}

const cv::Mat& HeldDeepPrimaryPhoto()
{
    // Stays in three channels, B, G, R, unlike the two held photos above.
    static const cv::Mat photo = MakePrimaryPhoto(PhotoSize, CV_16U);
    return photo;
}

std::vector<cv::Point2f> PrimaryPoints(cv::Size size)
{
    // Fractions of the size keep the points at the same places of the scene at any resolution: the
    // first is (1200, 800) at 6000 x 4000.
    const float w = float(size.width), h = float(size.height);
    return {{0.2f * w, 0.2f * h}, {0.8f * w, 0.25f * h}, {0.75f * w, 0.8f * h},
            {0.25f * w, 0.75f * h}, {0.5f * w, 0.3f * h}, {0.6f * w, 0.6f * h}};
}

std::vector<cv::Point2f> SecondaryPoints(cv::Size size)
{
    return Moved(PrimaryPoints(size), size);
}

cv::Mat ValidityMask()
{
    cv::Mat mask(PhotoHeight, PhotoWidth, CV_8UC1, cv::Scalar::all(255));
    // Clears a strip of 6000 / 25 = 240 columns at the left edge.
    mask(cv::Rect(0, 0, PhotoWidth / 25, PhotoHeight)).setTo(cv::Scalar::all(0));
    return mask;
}

cv::Mat TenthPeephole()
{
    cv::Mat peephole(PhotoSize, CV_8UC1, cv::Scalar::all(0));
    // pi a b = 0.1 x 6000 x 4000, with a : b = 3 : 2.
    const double b = std::sqrt(0.1 * PhotoWidth * PhotoHeight / (M_PI * 1.5));
    // b = 713.6, so the half axes are cut to 1070 and 713: about 2.397 million pixels, just under
    // a tenth of 24 million.
    cv::ellipse(peephole, cv::Point(PhotoWidth / 2, PhotoHeight / 2), cv::Size(int(1.5 * b), int(b)), 0.0, 0.0, 360.0,
                cv::Scalar::all(255), cv::FILLED);
    return peephole;
}

} // namespace bench
