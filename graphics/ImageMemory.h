#pragma once
// The process's allocation policy for image-sized buffers.

// Serves the pixels of OpenCV's images from the platform layer's pixel memory (huge pages,
// freed buffers kept for the next image of their size), like the textures and bitmaps. Every
// other allocation, however large and from whichever thread, comes from the one heap, which
// keeps up to 1 GiB of freed memory at its top: mapped afresh for each use and given back when
// freed, every 4 KiB page of a large buffer costs a page fault on first touch, which outweighs
// the pixel work itself. Call once at start-up, before the first image.
void KeepImageMemoryForReuse();
