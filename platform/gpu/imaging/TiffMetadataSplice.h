#pragma once
// Puts a photo's metadata into a large TIFF without reading the TIFF into memory: exiv2 writes
// the metadata into a TIFF of one pixel of the same layout, which goes in front of the large
// file's bytes; a new first directory behind them holds the large file's image tags (its strip
// offsets moved by the bytes put in front) and the small file's other tags; the Exif and GPS
// directories these point to stay where exiv2 put them. What exiv2 reads back is what it reads
// from the large file rewritten whole. Little-endian classic TIFF only, as OpenCV's encoder
// writes it here.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gpu {

// Reads `count` bytes of a file from `offset` into `bytes`; false past its end or on failure.
using TiffReader = std::function<bool(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes)>;

struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<unsigned char> value; // count values, inline or not
};

// The entries of the first directory of the file `read` gives, in the file's order; nothing
// when it is not a little-endian classic TIFF or a value lies outside it.
std::optional<std::vector<TiffEntry>> ReadFirstDirectory(const TiffReader& read);

// How the file with metadata is made: `head`, then the large file's bytes from `imageFrom` on,
// then `tail`.
struct TiffSplice {
    std::vector<unsigned char> head;
    std::uint64_t imageFrom = 8;
    std::vector<unsigned char> tail;
};

// The splice of `small` (exiv2's file with the metadata, whose first directory is
// `smallEntries`) and the large file of `largeBytes` bytes whose first directory is
// `largeEntries`. Nothing when the large file has values that point into it other than its
// strips or tiles, or the result would not fit classic TIFF's offsets.
std::optional<TiffSplice> SpliceTiffMetadata(std::vector<unsigned char> small, const std::vector<TiffEntry>& smallEntries,
                                             const std::vector<TiffEntry>& largeEntries, std::uint64_t largeBytes);

} // namespace gpu
