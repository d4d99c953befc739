#pragma once

// Checks the byte layout of a whole project file held in memory, before any of it is read into the
// workspaces: opening a damaged or cut-short project must leave the open project as it was.
//
// Layout (little-endian, no padding, nothing before or after):
//   primary image path     archive string
//   primary marker count   unsigned 32-bit, then that many markers of 8 bytes (x, y floats)
//   secondary image path, secondary marker count and markers, the same way
//   stroke count           unsigned 32-bit, then that many strokes of 21 bytes
//                          (x1, y1, x2, y2, width floats, then a paint byte)
// Archive string: the length prefix of platform/framework/ArchiveStringLength.h, then n bytes, or
// 2n bytes of UTF-16 code units when the prefix marks a 16-bit string.
//
// The reader reaches the strokes only when it can merge, and a merge needs at least
// MergePairsNeeded primary markers (and both images, which only reading can tell). So:
// - both marker pieces must be whole, whatever follows;
// - with fewer primary markers than a merge needs, the stroke piece is never read: the file is
//   readable with the stroke piece complete, absent or damaged (the rest is ignored);
// - with enough markers the stroke piece must be complete. A cut-short file is refused even if its
//   images later turn out to be missing, because that is learnt only after the workspaces changed.
// Bytes after a complete stroke piece are the optional result options
// (ResultOptionsSection.h), checked on their own: a damaged section loses only itself.
// Lengths and counts from the file are only compared with the bytes left: nothing is allocated.

#include "alignment/MergePairs.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace project {

enum class StrokePiece {
    Complete, // the count and every stroke are there
    Absent,   // the file ends right after the secondary markers
    Damaged,  // the file ends inside the stroke count or the strokes
};

struct ProjectFileLayout {
    // The file may be read (see above).
    bool readable = false;
    // Why it may not, for the user: for example "the file ends inside the secondary marker list".
    // Empty when readable.
    std::string problem;
    // The counts of the whole marker pieces (0 for a piece that is not whole).
    std::uint32_t primaryMarkerCount = 0;
    std::uint32_t secondaryMarkerCount = 0;
    // Where the secondary image path begins, so it can be read ahead of the primary piece
    // (0 when a marker piece is not whole).
    std::size_t secondaryPathOffset = 0;
    // Absent too when a marker piece is not whole.
    StrokePiece strokePiece = StrokePiece::Absent;
    // The stroke count when the stroke piece is complete, else 0.
    std::uint32_t strokeCount = 0;
    // Where the bytes after a complete stroke piece begin (the result options), else 0.
    std::size_t strokePieceEnd = 0;
};

ProjectFileLayout CheckProjectFileLayout(std::span<const std::uint8_t> file);

} // namespace project
