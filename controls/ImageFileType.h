#pragma once

// The format a result image is written in, chosen by its file name.

#include <string_view>

namespace imageview {

enum class ImageFileType { None, Tiff, Bmp, Png, Jpeg, OpenRaster };

// The format named by the extension of the file name itself (the text after the last dot of the
// last path component, any case): .tif/.tiff TIFF, .bmp BMP, .png PNG, .jpg/.jpeg JPEG, .ora
// OpenRaster (layers); anything
// else None, which the caller refuses. Folders never decide: result.jpg in pics.bmp/ is JPEG.
ImageFileType ImageFileTypeFromName(std::string_view path);

} // namespace imageview
