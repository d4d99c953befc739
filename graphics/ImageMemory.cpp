#include "graphics/ImageMemory.h"

#include <malloc.h>

void KeepImageMemoryForReuse()
{
    constexpr int KeptFreeBytes = 1 << 30;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
}
