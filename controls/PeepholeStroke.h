#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fw {
class Archive;
}

// One straight segment of the peephole, in image pixels of the primary image: painted
// (reveals the secondary image) or erasing (restores the primary). A project file stores
// the fields in this order, 21 bytes a stroke.
struct PeepholeStroke {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float width = 0.0f; // line width in image pixels
    bool paint = true;

    bool operator==(const PeepholeStroke&) const = default;
};

// The 21-byte record: five floats, then the paint flag as one byte (1 or 0 when written;
// any non-zero byte reads as painting).
fw::Archive& operator<<(fw::Archive& archive, const PeepholeStroke& stroke);
fw::Archive& operator>>(fw::Archive& archive, PeepholeStroke& stroke);

// The stroke piece of a project: the count, then each stroke in drawing order.
void StoreStrokeList(fw::Archive& archive, const std::vector<PeepholeStroke>& strokes);
// Its twin: appends the strokes of the piece to `strokes`. A piece cut short throws from the
// archive, leaving the strokes read until then appended.
void LoadStrokeList(fw::Archive& archive, std::vector<PeepholeStroke>& strokes);

// A project's strokes are outside data: their replay must cost what the image can show, not
// what the numbers claim. On an image of `imageWidth` x `imageHeight` pixels:

// The stroke as it is drawn: nothing when a coordinate is not a finite number or the width is
// not a number; otherwise its width bounded to just beyond the image's farthest corner, as a
// wider stroke paints the same pixels.
std::optional<PeepholeStroke> StrokeOnImage(const PeepholeStroke& stroke, float imageWidth, float imageHeight);

// Whether the stroke's paint covers every pixel of the image, edges included.
bool CoversImage(const PeepholeStroke& stroke, float imageWidth, float imageHeight);

// The index of the first stroke whose paint can still show: the last one that covers the
// whole image, or 0. The strokes before it are painted over.
std::size_t FirstVisibleStroke(const std::vector<PeepholeStroke>& strokes, float imageWidth, float imageHeight);

// What replaying the strokes from the first visible one costs, in rows of image pixels: the
// rasterizer's time grows with the rows a stroke reaches, far more than with the pixels it
// fills, and each stroke's setup costs about StrokeSetupRows rows more (measured: 3.5 us a
// stroke plus 0.17 us a row on two cores).
constexpr std::uint64_t StrokeSetupRows = 20;
std::uint64_t StrokeReplayRows(const std::vector<PeepholeStroke>& strokes, float imageWidth, float imageHeight);
