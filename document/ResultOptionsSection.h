#pragma once
// The project's result options: an optional section after the stroke piece. Readers that
// know nothing of it stop after the strokes and never see it.
//
// Layout (little-endian):
//   tag        4 bytes "FWRO"
//   body size  unsigned 32-bit, then the body:
//     version      1 byte (1); later versions only append fields
//     blend mode   1 byte (compose::BlendMode)
//     blur         1 byte, 0 to 100
//     edge         unsigned 16-bit, pixels (0: automatic)
//     flags        1 byte: 1 match tones, 2 seam, 4 local alignment
//     mask width, mask height   unsigned 32-bit each (0 x 0: no base mask)
//     mask         the rest: the base mask's bytes (1 a pixel, rows top down) compressed by
//                  qCompress
//   checksum   unsigned 16-bit, qChecksum (CRC-16) of the body

#include "compose/ResultRecipe.h"

#include <QByteArray>

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>

namespace project {

struct ResultOptions {
    compose::ResultRecipe recipe;
    cv::Mat baseMask; // 8-bit, 1 channel, or empty
};

enum class ResultOptionsStatus {
    Absent,  // nothing follows the strokes
    Read,    // the section is whole and its values valid
    Damaged, // something follows the strokes that is no whole, valid section
};

struct ResultOptionsRead {
    ResultOptionsStatus status = ResultOptionsStatus::Absent;
    ResultOptions options; // ClassicRecipe and no base mask unless Read
};

QByteArray EncodeResultOptions(const ResultOptions& options);
// `bytes`: what follows a complete stroke piece.
ResultOptionsRead DecodeResultOptions(std::span<const std::uint8_t> bytes);

} // namespace project
