#include "platform/gpu/memory/SharedPixels.h"

#include "platform/gpu/raster/WorkerPool.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace gpu {

struct SharedPixels::Block {
    Block(uint8_t* bytes, std::size_t size) : bytes(bytes), size(size) {}
    ~Block()
    {
        FreePixels(bytes);
        ReleaseGrey();
    }
    // Gives back the grey plane, or the share in the buffer it is.
    void ReleaseGrey()
    {
        uint8_t* const plane = std::exchange(grey, nullptr);
        if (!std::exchange(greyHolder, nullptr))
            FreePixels(plane);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::mutex mutex;                 // guards making and giving back `bytes` of a grey buffer
    uint8_t* bytes;                   // the pixels; null while the grey plane alone holds them
    uint8_t* grey = nullptr;          // one byte a pixel of four-byte grey pixels, or null
    std::shared_ptr<Block> greyHolder; // the fixed buffer of one byte a pixel `grey` is, or null
    const std::size_t size;           // of `bytes`
    int pins = 0;
    bool greyCandidate = false;       // four-byte pixels written whole, not yet looked at for grey
    bool fixed = false;               // an outside holder points at `bytes`: never kept grey
    std::atomic<bool> listed{false};  // among the buffers Settle compares with
};

namespace {

// Below this a pass over pixels is quicker on one thread than handed to the others.
constexpr std::size_t SpreadBytes = std::size_t{1} << 20;

// Runs part(begin, end) over [0, count) in pieces of whole `unit`s, spread over the worker
// threads when the pass is large.
template <typename Part>
void Spread(std::size_t count, std::size_t unit, const Part& part)
{
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = count < SpreadBytes ? 1 : pool.Concurrency();
    if (parts == 1) {
        part(std::size_t{0}, count);
        return;
    }
    const std::size_t share = (count / std::size_t(parts) + unit - 1) / unit * unit;
    pool.Run(parts, [&](int index) {
        const std::size_t begin = std::min(count, share * std::size_t(index));
        part(begin, std::min(count, begin + share));
    });
}

// Whether four four-byte pixels are all grey (v, v, v, 255); their red bytes, each in a
// 32-bit lane, go to `reds`.
inline bool GreyReds(const uint8_t* pixels, __m128i& reds)
{
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    reds = _mm_and_si128(words, _mm_set1_epi32(0xFF));
    const __m128i grey = _mm_or_si128(_mm_or_si128(reds, _mm_slli_epi32(reds, 8)),
                                      _mm_or_si128(_mm_slli_epi32(reds, 16), _mm_set1_epi32(int(0xFF000000u))));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(words, grey)) == 0xFFFF;
}

// Writes the grey plane of four-byte pixels [begin, end); false at the first that is not grey.
// Sixteen pixels at a time: the pass runs over a whole image each time a mask is shown.
bool GreyPlaneOf(const uint8_t* bytes, uint8_t* grey, std::size_t begin, std::size_t end,
                 const std::atomic<bool>& failed)
{
    constexpr std::size_t CheckEvery = 4096; // pixels between looks at the other parts
    std::size_t i = begin;
    for (; i + 16 <= end; i += 16) {
        __m128i reds[4];
        for (int k = 0; k < 4; ++k) {
            if (!GreyReds(bytes + (i + std::size_t(k) * 4) * 4, reds[k]))
                return false;
        }
        const __m128i plane = _mm_packus_epi16(_mm_packs_epi32(reds[0], reds[1]), _mm_packs_epi32(reds[2], reds[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + i), plane);
        if ((i - begin) % CheckEvery == 0 && failed.load(std::memory_order_relaxed))
            return false;
    }
    for (; i < end; ++i) {
        const uint8_t* pixel = bytes + i * 4;
        if (pixel[0] != pixel[1] || pixel[0] != pixel[2] || pixel[3] != 255)
            return false;
        grey[i] = pixel[0];
    }
    return true;
}

void ExpandGrey(const uint8_t* grey, uint8_t* bytes, std::size_t pixels)
{
    Spread(pixels, 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const uint32_t v = grey[i];
            const uint32_t word = v | v << 8 | v << 16 | 0xFF000000u;
            std::memcpy(bytes + i * 4, &word, 4);
        }
    });
}

// The buffers offered for sharing. There are few at a time (one per open lock for reading).
class OfferedPixels {
public:
    static OfferedPixels& Shared()
    {
        // Never destroyed: bitmaps held by static objects may be locked during static destruction.
        static OfferedPixels* const offered = new OfferedPixels;
        return *offered;
    }

    void Add(const SharedPixels& pixels)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        buffers.push_back(pixels);
    }

    void Remove(const SharedPixels& pixels)
    {
        SharedPixels removed;  // released outside the lock
        const std::lock_guard<std::mutex> guard(mutex);
        const auto it = std::find_if(buffers.begin(), buffers.end(),
                                     [&](const SharedPixels& offered) { return offered.SameBuffer(pixels); });
        if (it == buffers.end())
            return;
        removed = std::move(*it);
        buffers.erase(it);
    }

    SharedPixels Find(const void* data, std::size_t bytes)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        for (const SharedPixels& offered : buffers) {
            if (offered.Size() == bytes && offered.BytesAtHand() == data)
                return offered;
        }
        return {};
    }

private:
    std::mutex mutex;
    std::vector<SharedPixels> buffers;
};

} // namespace

// The buffers Settle compares with, held weakly: listing keeps no pixels alive.
class SharedPixels::EqualCandidates {
public:
    static EqualCandidates& Shared()
    {
        // Never destroyed, as the offered buffers.
        static EqualCandidates* const candidates = new EqualCandidates;
        return *candidates;
    }

    // A listed buffer other than `pixels` holding the same pixels, or empty; otherwise lists `pixels`.
    SharedPixels FindOrList(const SharedPixels& pixels)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::erase_if(blocks, [](const std::weak_ptr<Block>& listed) { return listed.expired(); });
        if (std::shared_ptr<Block> other =
                FirstListed([&](const Block& listed) { return &listed != pixels.block.get() && Equal(listed, *pixels.block); }))
            return SharedPixels(std::move(other));
        ListLocked(pixels.block);
        return {};
    }

    // A listed fixed buffer holding exactly the `bytes` bytes of `plane` (an image of one
    // byte a pixel: a mask), or null.
    std::shared_ptr<Block> FindFixed(const uint8_t* plane, std::size_t bytes)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return FirstListed([&](const Block& listed) {
            return listed.fixed && listed.size == bytes && std::memcmp(listed.bytes, plane, bytes) == 0;
        });
    }

    // The listed fixed buffer of `bytes` bytes starting at `data`, or null.
    std::shared_ptr<Block> FindFixedAt(const void* data, std::size_t bytes)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return FirstListed([&](const Block& listed) { return listed.fixed && listed.size == bytes && listed.bytes == data; });
    }

    void List(const std::shared_ptr<Block>& block)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        ListLocked(block);
    }

    void Remove(const std::shared_ptr<Block>& block)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::erase_if(blocks, [&](const std::weak_ptr<Block>& listed) { return listed.lock() == block; });
        block->listed = false;
    }

private:
    // The first listed buffer still held anywhere that `matches`, or null; the mutex is held.
    template <typename Match>
    std::shared_ptr<Block> FirstListed(const Match& matches) const
    {
        for (const std::weak_ptr<Block>& listed : blocks) {
            if (std::shared_ptr<Block> other = listed.lock(); other && matches(*other))
                return other;
        }
        return nullptr;
    }

    void ListLocked(const std::shared_ptr<Block>& block)
    {
        if (!block->listed.exchange(true))
            blocks.push_back(block);
    }

    // Listed buffers were settled: one keeps its grey plane alone, or its bytes are not all grey.
    static bool Equal(const Block& a, const Block& b)
    {
        if (a.size != b.size || (a.grey == nullptr) != (b.grey == nullptr))
            return false;
        return a.grey ? std::memcmp(a.grey, b.grey, a.size / 4) == 0 : std::memcmp(a.bytes, b.bytes, a.size) == 0;
    }

    std::mutex mutex;
    std::vector<std::weak_ptr<Block>> blocks;
};

SharedPixels::SharedPixels(std::shared_ptr<Block> made) : block(std::move(made)), size(block->size) {}

SharedPixels SharedPixels::Allocate(std::size_t bytes, bool zeroed)
{
    auto* memory = static_cast<uint8_t*>(zeroed ? AllocateZeroedPixels(bytes) : AllocatePixels(bytes));
    if (!memory)
        return {};
    try {
        return SharedPixels(std::make_shared<Block>(memory, bytes));
    } catch (const std::bad_alloc&) {
        FreePixels(memory);
        return {};
    }
}

SharedPixels SharedPixels::AllocateFixed(std::size_t bytes)
{
    SharedPixels made = Allocate(bytes, false);
    if (made)
        made.block->fixed = true;
    return made;
}

uint8_t* SharedPixels::FixedBytes() const
{
    return block && block->fixed ? block->bytes : nullptr;
}

void SharedPixels::ListWritten() const
{
    if (block && block->fixed)
        EqualCandidates::Shared().List(block);
}

SharedPixels SharedPixels::ListedAt(const void* data, std::size_t bytes)
{
    std::shared_ptr<Block> listed = EqualCandidates::Shared().FindFixedAt(data, bytes);
    return listed ? SharedPixels(std::move(listed)) : SharedPixels();
}

const uint8_t* SharedPixels::Read() const
{
    if (!block)
        return nullptr;
    const std::lock_guard<std::mutex> guard(block->mutex);
    if (!block->bytes && block->grey) {
        auto* made = static_cast<uint8_t*>(AllocatePixels(size));
        if (!made)
            return nullptr;
        ExpandGrey(block->grey, made, size / 4);
        block->bytes = made;
    }
    return block->bytes;
}

const uint8_t* SharedPixels::Grey() const
{
    return block ? block->grey : nullptr;
}

const uint8_t* SharedPixels::BytesAtHand() const
{
    if (!block)
        return nullptr;
    const std::lock_guard<std::mutex> guard(block->mutex);
    return block->bytes;
}

void SharedPixels::Pin() const
{
    const std::lock_guard<std::mutex> guard(block->mutex);
    ++block->pins;
}

void SharedPixels::Unpin() const
{
    uint8_t* released = nullptr;
    {
        const std::lock_guard<std::mutex> guard(block->mutex);
        if (--block->pins > 0)
            return;
        // Looked at once the bitmap's first reader is done (mostly the upload that shared
        // the pixels), so the upload needs no four-byte pixels made from the plane.
        if (std::exchange(block->greyCandidate, false) && !block->grey)
            KeepGreyPlaneIfGrey();
        else if (block->grey)
            released = std::exchange(block->bytes, nullptr);
    }
    FreePixels(released);
}

uint8_t* SharedPixels::Write()
{
    if (!IsShared()) {
        Unlist();
        block->greyCandidate = false;
        if (!Read())
            return nullptr;
        // The bytes are about to differ from the grey plane.
        block->ReleaseGrey();
        return block->bytes;
    }
    SharedPixels own = Allocate(size, false);
    if (!own)
        return nullptr;
    if (const uint8_t* at = BytesAtHand())
        CopyPixels(own.block->bytes, at, size);
    else
        ExpandGrey(block->grey, own.block->bytes, size / 4);
    *this = std::move(own);
    return block->bytes;
}

uint8_t* SharedPixels::Overwrite()
{
    if (!IsShared()) {
        Unlist();
        block->greyCandidate = false;
        if (!block->bytes) {
            block->bytes = static_cast<uint8_t*>(AllocatePixels(size));
            if (!block->bytes)
                return nullptr;
        }
        block->ReleaseGrey();
        return block->bytes;
    }
    SharedPixels own = Allocate(size, false);
    if (!own)
        return nullptr;
    *this = std::move(own);
    return block->bytes;
}

void SharedPixels::KeepGreyPlaneIfGrey() const
{
    if (block->fixed)
        return;
    const std::size_t pixels = size / 4;
    auto* grey = static_cast<uint8_t*>(AllocatePixels(pixels));
    if (!grey)
        return;
    std::atomic<bool> failed{false};
    Spread(pixels, 64, [&](std::size_t begin, std::size_t end) {
        if (!GreyPlaneOf(block->bytes, grey, begin, end, failed))
            failed = true;
    });
    if (failed) {
        FreePixels(grey);
        return;
    }
    // A mask the application holds has these bytes already: the plane is that buffer.
    if (std::shared_ptr<Block> same = EqualCandidates::Shared().FindFixed(grey, pixels)) {
        FreePixels(grey);
        grey = same->bytes;
        block->greyHolder = std::move(same);
    }
    block->grey = grey;
    FreePixels(std::exchange(block->bytes, nullptr));
}

void SharedPixels::Settle(bool fourBytePixels)
{
    if (!block || IsShared() || !block->bytes)
        return;
    // Looked at again after every write, even of a surface written again and again (the mask
    // GetPeephole paints): the two passes that costs (making the pixels from the plane before
    // the write, looking at them after it) are a few milliseconds, where the four-byte pixels
    // kept between writes would be three bytes a pixel more for the rest of the session.
    block->greyCandidate = fourBytePixels && !block->grey;
    if (SharedPixels equal = EqualCandidates::Shared().FindOrList(*this))
        *this = std::move(equal);
}

void SharedPixels::Unlist()
{
    if (block->listed)
        EqualCandidates::Shared().Remove(block);
}

void SharedPixels::Offer(const SharedPixels& pixels)
{
    if (pixels)
        OfferedPixels::Shared().Add(pixels);
}

void SharedPixels::Withdraw(const SharedPixels& pixels)
{
    if (pixels)
        OfferedPixels::Shared().Remove(pixels);
}

SharedPixels SharedPixels::Offered(const void* data, std::size_t bytes)
{
    return OfferedPixels::Shared().Find(data, bytes);
}

void CopyPixels(uint8_t* target, const uint8_t* source, std::size_t bytes)
{
    Spread(bytes, 64, [&](std::size_t begin, std::size_t end) { std::memcpy(target + begin, source + begin, end - begin); });
}

} // namespace gpu
