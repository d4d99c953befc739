#pragma once

// The depth a photo is decoded at: 8 bits a sample, or as the file stores it (16 bits for a
// 16-bit PNG or TIFF, 8 for every other file). 8-bit photos are R, G, B, A, the textures' order,
// so that the controls' bitmaps share their pixels; a 16-bit one is B, G, R as OpenCV reads
// it: no bitmap can share its pixels, and an alpha channel would cost 2 bytes a pixel in each
// of its copies (photo, aligned, tone-matched, result) and a repacking on every save.
enum class PhotoDepth { EightBits, AsStored };
