#pragma once
// The process's allocation policy for image-sized buffers.

// Serves every allocation, however large and from whichever thread, from the one heap, and
// keeps up to 1 GiB of freed memory at the heap's top for the next buffers. A 24-megapixel
// image takes 72 to 96 MB; mapped afresh for each new image and given back when it is freed,
// every 4 KiB page of it costs a page fault on first touch, which outweighs the pixel work
// itself in a merge, a blur slider step or a result composition. Call once at start-up,
// before the first image.
void KeepImageMemoryForReuse();
