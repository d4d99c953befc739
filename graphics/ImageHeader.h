#pragma once
// The pixel size an image file claims, read from its header alone, so that a file can be
// refused before its decoder allocates what the header asks for. A few hundred bytes of
// header can claim billions of pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct ImageHeaderSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The width and height the header of `file` claims, for the types whose header we know
// (PNG, JPEG, BMP, TIFF, WebP, PNM/PAM/PFM, Sun raster, Radiance HDR, HEIF and AVIF: their
// primary image); nothing for any other type or a header that is cut short.
std::optional<ImageHeaderSize> ReadImageHeaderSize(std::span<const std::uint8_t> file);

// Where the first directory of the TIFF whose first bytes are `start` lies (its entries hold the
// size); nothing for any other file. libtiff writes it after the pixels, so a large TIFF's
// header lies far beyond the start of its file.
std::optional<std::uint64_t> TiffDirectoryOffset(std::span<const std::uint8_t> start);
// The size the TIFF whose first bytes are `start` claims, with `directory` the bytes read at
// TiffDirectoryOffset(start); nothing when the size is not in the bytes read.
std::optional<ImageHeaderSize> ReadTiffHeaderSize(std::span<const std::uint8_t> start,
                                                  std::span<const std::uint8_t> directory);

// Whether `file` starts as an image of a type whose header ReadImageHeaderSize knows: a
// header it cannot read in these first bytes may then lie further on.
bool HasKnownImageSignature(std::span<const std::uint8_t> file);

// The kind of image `file` holds when it is one that the decoders recognise but may not read,
// to name the cause when they do not: "12-bit JPEG" (any precision but 8), "floating-point
// TIFF" (read when OpenCV can), "animated WebP" or "GIF"; empty for any other file. Its
// header alone tells.
std::string UnsupportedImageKind(std::span<const std::uint8_t> file);

// A Huffman-coded JPEG whose file is too short for the picture its frame header claims: each
// 8 x 8 block of each component costs at least one bit of code. Decoding it would allocate
// the whole claimed picture and fill it with a repeat of the little there is.
bool JpegClaimsMoreThanItHolds(std::span<const std::uint8_t> file);

// A JPEG whose entropy-coded data has no end marker: the file was cut short, and the
// decoder would repeat the last row it read down to the bottom without failing.
bool IsTruncatedJpeg(std::span<const std::uint8_t> file);
