#pragma once

// What a result file carries besides its pixels, how a JPEG result is compressed, and the
// layers of an OpenRaster result.

namespace gpu {
class PhotoMetadata;
struct OpenRasterLayers;
}

namespace imageview {

// The quality of a JPEG result, on libjpeg's scale.
inline constexpr int MinJpegQuality = 1;
inline constexpr int MaxJpegQuality = 100;
inline constexpr int DefaultJpegQuality = 95;
// From this quality on, a JPEG result keeps the colour of every pixel (4:4:4); below it the
// colour is kept per 2 x 2 pixels (4:2:0), where the file's size counts for more than
// sharp colour edges.
inline constexpr int FullChromaJpegQuality = 90;

struct ResultFileOptions {
    // The primary photo's profile, Exif and XMP, or null for none.
    const gpu::PhotoMetadata* metadata = nullptr;
    int jpegQuality = DefaultJpegQuality;
    // An OpenRaster result's layers (the image saved is their merged image), or null; an
    // OpenRaster file cannot be written without them.
    const gpu::OpenRasterLayers* layers = nullptr;
};

} // namespace imageview
