#pragma once
// The pixel size an image file claims, read from its header alone, so that a file can be
// refused before its decoder allocates what the header asks for. A few hundred bytes of
// header can claim billions of pixels.

#include <cstdint>
#include <optional>
#include <span>

struct ImageHeaderSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The width and height the header of `file` claims, for the types whose header we know
// (PNG, JPEG, BMP, TIFF, WebP, PNM/PAM/PFM, Sun raster, Radiance HDR, HEIF and AVIF: their
// primary image); nothing for any other type or a header that is cut short.
std::optional<ImageHeaderSize> ReadImageHeaderSize(std::span<const std::uint8_t> file);

// A JPEG whose entropy-coded data has no end marker: the file was cut short, and the
// decoder would repeat the last row it read down to the bottom without failing.
bool IsTruncatedJpeg(std::span<const std::uint8_t> file);
