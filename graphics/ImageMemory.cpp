#include "graphics/ImageMemory.h"

#include "graphics/PixelMatAllocator.h"

#include <malloc.h>

void KeepImageMemoryForReuse()
{
    // Never destroyed: images held by static objects are freed after static destruction.
    static CPixelMatAllocator* const pixelAllocator = new CPixelMatAllocator;
    cv::Mat::setDefaultAllocator(pixelAllocator);

    constexpr int KeptFreeBytes = 1 << 30;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
    // A helper thread would otherwise get a heap of its own, whose freed blocks the others
    // never see and which a new thread starts afresh: the blur's band buffers would fault
    // their pages in on every blur.
    mallopt(M_ARENA_MAX, 1);
}
