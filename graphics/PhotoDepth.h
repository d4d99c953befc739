#pragma once

// The depth a photo is decoded at: 8 bits a sample, or as the file stores it (16 bits for a
// 16-bit PNG or TIFF, 8 for every other file).
enum class PhotoDepth { EightBits, AsStored };
