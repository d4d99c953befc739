#pragma once
// Pixel memory that several holders may share: an imaging bitmap and the textures uploaded
// from it, or a texture and its copies. A 24-megapixel image takes 96 MB in R, G, B, A, and
// the application shows the same pixels in several places, so an upload or a copy of a whole
// image shares the buffer instead of copying it. The buffer is reference-counted and copied
// by a holder only when it writes while another holder still shares it, so a write to one
// holder never shows in another.
//
// Masks are grey: every four-byte pixel is (v, v, v, 255). A bitmap's buffer found so when
// its first reader after a write is done keeps one byte a pixel (the grey plane) and makes its
// four-byte pixels again only while a reader needs them.

#include "platform/gpu/memory/PixelMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace gpu {

class SharedPixels {
public:
    SharedPixels() = default;

    // `bytes` bytes of pixel memory (zeroed when asked); empty when there is none.
    static SharedPixels Allocate(std::size_t bytes, bool zeroed);

    // Pixels an outside holder writes and then only reads (an image of the application): their
    // bytes stay where they are, never kept as a grey plane alone, so the holder's pointer to
    // them is valid while it holds them. Empty when there is no memory.
    static SharedPixels AllocateFixed(std::size_t bytes);
    // The bytes of a buffer of AllocateFixed, else null.
    uint8_t* FixedBytes() const;
    // For the outside holder of a fixed buffer that has written every byte and writes none
    // again: Settle may share the buffer with a bitmap written with the same pixels.
    void ListWritten() const;
    // The listed fixed buffer whose bytes start at `data` and number `bytes` (an image its
    // holder wrote whole and writes no more), so that a bitmap of exactly these bytes shares it
    // instead of a copy; empty when none is.
    static SharedPixels ListedAt(const void* data, std::size_t bytes);

    explicit operator bool() const { return block != nullptr; }
    std::size_t Size() const { return size; }
    // Another holder shares the buffer.
    bool IsShared() const { return block.use_count() > 1; }
    bool SameBuffer(const SharedPixels& other) const { return block == other.block; }

    // The bytes for reading, made from the grey plane when only it holds them; null when
    // there is no memory for them. Valid while this holder keeps the buffer and, for bytes
    // made from the grey plane, until the last pin goes: a caller that keeps them beyond its
    // own call (a lock, a map) pins the buffer first.
    const uint8_t* Read() const;
    // The grey plane (rows of one byte a pixel), or null when the pixels are not kept so.
    const uint8_t* Grey() const;
    // The bytes if they are at hand without being made from the grey plane, else null.
    const uint8_t* BytesAtHand() const;
    void Pin() const;
    // Ends a pin. The last one gives back bytes made from the grey plane, or, after Settle,
    // keeps only the grey plane of pixels that are all grey.
    void Unpin() const;

    // The bytes for a holder that may write them: copied first when shared. Null, and the
    // holder's pixels unchanged, when there is no memory for the copy.
    uint8_t* Write();
    // The bytes for a holder that writes every one of them before any is read: a shared buffer
    // is left to the others, without a copy. Null, and the pixels unchanged, without memory.
    uint8_t* Overwrite();

    // For pixels just written whole by their only holder (a bitmap's lock for writing
    // released): when a listed buffer holds the same pixels, shares it and gives these back;
    // otherwise lists them for the next (the application makes a bitmap of the same image for
    // each control that shows it). A listed buffer leaves the list when a holder writes it in
    // place. Four-byte pixels are looked at for grey when the next pin ends.
    void Settle(bool fourBytePixels);

    // While a reader holds a whole buffer's bytes (a lock for reading), an upload of exactly
    // these bytes may share the buffer: Offer makes it known, Withdraw ends that.
    static void Offer(const SharedPixels& pixels);
    static void Withdraw(const SharedPixels& pixels);
    // The offered buffer whose bytes start at `data` and number `bytes`; empty when none does.
    static SharedPixels Offered(const void* data, std::size_t bytes);

private:
    struct Block;
    class EqualCandidates;
    explicit SharedPixels(std::shared_ptr<Block> block);
    // Keeps only the grey plane when every four-byte pixel is grey; the block's mutex is held.
    void KeepGreyPlaneIfGrey() const;
    // Called before a holder writes the buffer in place.
    void Unlist();

    std::shared_ptr<Block> block;
    std::size_t size = 0;
};

// Copies `bytes` bytes, spread over the worker threads when there are many: an image-sized
// copy is otherwise bound to one core.
void CopyPixels(uint8_t* target, const uint8_t* source, std::size_t bytes);

} // namespace gpu
