#include "platform/gpu/memory/PixelMemory.h"

#include "platform/gpu/raster/WorkerPool.h"

#include <sanitizer/asan_interface.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace gpu {
namespace {

constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
constexpr std::size_t KeptBytesLimit = std::size_t{1} << 30;
// Room before the pixels for the header, keeping them on a cache line's start.
constexpr std::size_t HeaderBytes = 64;

struct BlockHeader {
    std::size_t mappedBytes;  // the whole mapping, header included; 0 for a heap block
};

constexpr std::size_t RoundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// A mapping of `bytes` (a multiple of the huge page size) that starts on a huge page, so every
// page of it can be one.
void* MapHugePageAligned(std::size_t bytes)
{
    void* const mapped = mmap(nullptr, bytes + HugePageBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, HugePageBytes);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + HugePageBytes - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* const block = reinterpret_cast<void*>(aligned);
    madvise(block, bytes, MADV_HUGEPAGE);  // advice only: without it the pages are small
    return block;
}

// The address sanitizer sees only heap blocks. Outside its build these marks are nothing;
// in it, a mapping's header, its slack after the pixels and a kept mapping are poisoned, so
// reads and writes past an image or after its release are reported as on the heap.
void Poison(void* start, std::size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(start, bytes);
}

void Unpoison(void* start, std::size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
}

void Unmap(void* block, std::size_t bytes)
{
    Unpoison(block, bytes); // the addresses may come back from a mapping the sanitizer does not know
    munmap(block, bytes);
}

// A kept mapping of `from` bytes made `to` bytes long. A shorter one gives back its tail; a
// longer one keeps its pages, grown in place or moved to a huge-page boundary, and only the
// rest is new. Null when no memory is left for it.
void* ResizeMapping(void* block, std::size_t from, std::size_t to)
{
    Unpoison(block, from);
    if (to <= from) {
        if (to < from)
            munmap(static_cast<char*>(block) + to, from - to);
        return block;
    }
    if (mremap(block, from, to, 0) != MAP_FAILED) {
        madvise(block, to, MADV_HUGEPAGE);
        return block;
    }
    void* const target = MapHugePageAligned(to);
    if (!target) {
        munmap(block, from);
        return nullptr;
    }
    void* const moved = mremap(block, from, to, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        munmap(block, from);
        return target; // a fresh mapping of its own
    }
    madvise(moved, to, MADV_HUGEPAGE);
    return moved;
}

// Freed mappings waiting for the next buffer, the most recently freed last.
class KeptMappings {
public:
    static KeptMappings& Shared()
    {
        // Never destroyed: images held by static objects are freed after static destruction.
        static KeptMappings* const kept = new KeptMappings;
        return *kept;
    }

    // A kept mapping of `mappedBytes`, or null when none is kept. One of exactly that size if
    // there is one; else the nearest in size, resized: memory freed by an image of one size
    // (a photo decoded in another layout, a bitmap given up for a shared one) serves the next
    // of another instead of staying resident beside it.
    void* Take(std::size_t mappedBytes)
    {
        Mapping taken{};
        {
            const std::lock_guard<std::mutex> guard(mutex);
            const auto nearest = Nearest(mappedBytes);
            if (nearest == blocks.end())
                return nullptr;
            taken = *nearest;
            keptBytes -= taken.mappedBytes;
            blocks.erase(nearest);
        }
        return ResizeMapping(taken.block, taken.mappedBytes, mappedBytes);
    }

    // Keeps the mapping, giving back the oldest ones beyond the limit.
    void Keep(void* block, std::size_t mappedBytes)
    {
        if (mappedBytes > KeptBytesLimit) {
            Unmap(block, mappedBytes);
            return;
        }
        Poison(block, mappedBytes);
        std::vector<Mapping> released;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            blocks.push_back({block, mappedBytes});
            keptBytes += mappedBytes;
            std::size_t oldest = 0;
            while (keptBytes > KeptBytesLimit) {
                keptBytes -= blocks[oldest].mappedBytes;
                released.push_back(blocks[oldest++]);
            }
            blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(oldest));
        }
        for (const Mapping& mapping : released)
            Unmap(mapping.block, mapping.mappedBytes);
    }

private:
    struct Mapping {
        void* block;
        std::size_t mappedBytes;
    };

    // The most recently freed of exactly `mappedBytes`, else the smallest larger one (shrunk,
    // no page is new), else the largest smaller one; end() when none is kept.
    std::vector<Mapping>::iterator Nearest(std::size_t mappedBytes)
    {
        auto best = blocks.end();
        for (auto it = blocks.end(); it != blocks.begin();) {
            --it;
            if (it->mappedBytes == mappedBytes)
                return it;
            if (best == blocks.end() || Nearer(it->mappedBytes, best->mappedBytes, mappedBytes))
                best = it;
        }
        return best;
    }

    static bool Nearer(std::size_t candidate, std::size_t best, std::size_t wanted)
    {
        if ((candidate > wanted) != (best > wanted))
            return candidate > wanted;
        return candidate > wanted ? candidate < best : candidate > best;
    }

    std::mutex mutex;
    std::vector<Mapping> blocks;
    std::size_t keptBytes = 0;
};

void* PixelsOf(void* block, std::size_t mappedBytes)
{
    static_cast<BlockHeader*>(block)->mappedBytes = mappedBytes;
    return static_cast<char*>(block) + HeaderBytes;
}

BlockHeader* HeaderOf(void* pixels)
{
    void* const header = static_cast<char*>(pixels) - HeaderBytes;
    Unpoison(header, sizeof(BlockHeader));
    return static_cast<BlockHeader*>(header);
}

// Only the pixels of a mapping may be used: its header and the rest of its last huge page
// are poisoned.
void* UsablePixelsOf(void* block, std::size_t bytes, std::size_t mappedBytes)
{
    Unpoison(block, HeaderBytes + bytes);
    void* const pixels = PixelsOf(block, mappedBytes);
    Poison(block, HeaderBytes);
    Poison(static_cast<char*>(pixels) + bytes, mappedBytes - HeaderBytes - bytes);
    return pixels;
}

void* AllocateOnHeap(std::size_t bytes, bool zeroed)
{
    const std::size_t blockBytes = RoundUp(HeaderBytes + bytes, HeaderBytes);
    void* const block = std::aligned_alloc(HeaderBytes, blockBytes);
    if (!block)
        return nullptr;
    if (zeroed)
        std::memset(block, 0, blockBytes);
    return PixelsOf(block, 0);
}

// An image-sized fill is otherwise bound to one core.
void ZeroOnAllCores(void* block, std::size_t bytes)
{
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = pool.Concurrency();
    const std::size_t share = RoundUp((bytes + std::size_t(parts) - 1) / std::size_t(parts), HeaderBytes);
    pool.Run(parts, [&](int part) {
        const std::size_t begin = std::min(bytes, share * std::size_t(part));
        std::memset(static_cast<char*>(block) + begin, 0, std::min(bytes, begin + share) - begin);
    });
}

void* AllocateMapped(std::size_t bytes, bool zeroed)
{
    const std::size_t mappedBytes = RoundUp(HeaderBytes + bytes, HugePageBytes);
    if (void* const kept = KeptMappings::Shared().Take(mappedBytes)) {
        // A kept mapping holds its last pixels; a fresh one is zero already.
        if (zeroed) {
            Unpoison(kept, mappedBytes);
            ZeroOnAllCores(kept, mappedBytes);
        }
        return UsablePixelsOf(kept, bytes, mappedBytes);
    }
    // The process grows by an image: first the heap gives back the free memory it keeps
    // (KeepImageMemoryForReuse), a file's bytes read for a decoder or a blur's row buffers,
    // which would otherwise stay resident beside the image, some 50 MB at a 24-megapixel save.
    malloc_trim(0);
    void* const fresh = MapHugePageAligned(mappedBytes);
    return fresh ? UsablePixelsOf(fresh, bytes, mappedBytes) : nullptr;
}

void* Allocate(std::size_t bytes, bool zeroed)
{
    if (bytes > SIZE_MAX - HugePageBytes * 2)
        return nullptr;
    return bytes < MappedPixelBytes ? AllocateOnHeap(bytes, zeroed) : AllocateMapped(bytes, zeroed);
}

} // namespace

void* AllocatePixels(std::size_t bytes)
{
    return Allocate(bytes, false);
}

void* AllocateZeroedPixels(std::size_t bytes)
{
    return Allocate(bytes, true);
}

void FreePixels(void* pixels)
{
    if (!pixels)
        return;
    BlockHeader* const header = HeaderOf(pixels);
    if (header->mappedBytes == 0)
        std::free(header);
    else
        KeptMappings::Shared().Keep(header, header->mappedBytes);
}

} // namespace gpu
