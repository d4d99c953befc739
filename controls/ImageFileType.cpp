/*
 * Maps a path to an image format: the last path component is cut out, its extension is put in
 * lower case and then looked up in a fixed table.
 */
#include "controls/ImageFileType.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace imageview {

namespace {

std::string_view FileName(std::string_view path)
{
    const auto separator = path.find_last_of('/');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string LowerCaseExtension(std::string_view fileName)
{
    // A name without a dot gives an empty extension, as does one ending in a dot; neither matches
    // the table.
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(fileName.substr(dot + 1));
    // Converts A to Z by hand, so the locale has no say: "PNG" becomes "png", other bytes stay.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}

} // namespace

ImageFileType ImageFileTypeFromName(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, ImageFileType>, 7> types{{
        {"tif", ImageFileType::Tiff},
        {"tiff", ImageFileType::Tiff},
        {"bmp", ImageFileType::Bmp},
        {"png", ImageFileType::Png},
        {"jpg", ImageFileType::Jpeg},
        {"jpeg", ImageFileType::Jpeg},
        {"ora", ImageFileType::OpenRaster},
    }};
    const std::string extension = LowerCaseExtension(FileName(path));
    for (const auto& [name, type] : types) {
        if (extension == name)
            return type;
    }
    return ImageFileType::None;
}

} // namespace imageview
