#pragma once
// Memory for pixel buffers: textures, imaging bitmaps and the application's images.
//
// A 24-megapixel image takes 72 to 96 MB. Faulted in as 4 KiB pages, a fresh buffer of that
// size costs far more than the pixel work done in it (about 280 ms per 96 MB on a virtual
// machine, against 9 ms in 2 MiB pages). Buffers of several MiB are therefore mapped on their
// own, aligned for and advised to use huge pages, and up to 1 GiB of freed ones is kept for the
// next buffers, as an open, a merge or a result composition makes the same sizes again; a
// buffer of another size takes the nearest kept one resized, so that kept memory never adds to
// what the process holds at its peak. Smaller buffers come from the heap, whose free memory is
// given back whenever a buffer has to be mapped afresh.

#include <cstddef>

namespace gpu {

// Buffers from this size on are mapped; smaller ones come from the heap, as a few pages of
// faults cost less than a mapping.
constexpr std::size_t MappedPixelBytes = std::size_t{4} << 20;

// `bytes` bytes of uninitialised memory on a 64-byte boundary, or null when there is none.
void* AllocatePixels(std::size_t bytes);

// The same, every byte zero.
void* AllocateZeroedPixels(std::size_t bytes);

// Gives back memory of AllocatePixels or AllocateZeroedPixels; null is ignored.
void FreePixels(void* pixels);

// Deleter for a std::unique_ptr that holds such memory.
struct PixelsDeleter {
    void operator()(void* pixels) const { FreePixels(pixels); }
};

} // namespace gpu
