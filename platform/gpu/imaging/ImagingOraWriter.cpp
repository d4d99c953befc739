/*
 * Builds a layered zip archive whose images are each encoded as a complete PNG in memory before
 * they are added. WriteOpenRaster checks that the images match, then adds the entries through one
 * zip writer in a chain that stops at the first failure, so Finish runs only when every entry went
 * in. AddWritten links the PNG writers, which want a FILE, to the zip, which wants bytes.
 */
#include "platform/gpu/imaging/ImagingOraWriter.h"

#include "platform/gpu/imaging/ImagingPngWriter.h"
#include "platform/gpu/imaging/ImagingZipWriter.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <functional>
#include <span>
#include <string>

namespace gpu {
namespace {

constexpr const char* MimeType = "image/openraster";
// The thumbnail's largest side, as the format asks.
constexpr int ThumbnailSide = 256;

// The stack lists its layers from the top down.
std::string StackXml(cv::Size size)
{
    const std::string width = std::to_string(size.width);
    const std::string height = std::to_string(size.height);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<image version=\"0.0.5\" w=\"" + width + "\" h=\"" + height + "\">\n"
           " <stack>\n"
           "  <layer name=\"Secondary photo\" src=\"data/secondary.png\" x=\"0\" y=\"0\" opacity=\"1.000\""
           " visibility=\"visible\" composite-op=\"svg:src-over\"/>\n"
           "  <layer name=\"Primary photo\" src=\"data/primary.png\" x=\"0\" y=\"0\" opacity=\"1.000\""
           " visibility=\"visible\" composite-op=\"svg:src-over\"/>\n"
           " </stack>\n"
           "</image>\n";
}

// A view, not a copy: the string must outlive every use of the span.
std::span<const std::uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Owns the buffer that open_memstream allocates, so it is freed on every way out of AddWritten.
struct MemoryFile {
    char* bytes = nullptr;
    std::size_t size = 0;
    ~MemoryFile() { std::free(bytes); }
};

// What `write` writes into a file, added to the archive as entry `name`: the zip needs each
// entry's size and checksum before its bytes.
bool AddWritten(ImagingZipWriter& zip, const std::string& name, const std::function<bool(std::FILE*)>& write)
{
    MemoryFile memory;
    std::FILE* const file = open_memstream(&memory.bytes, &memory.size);
    if (!file)
        return false;
    const bool written = write(file);
    // The close is tested first so that the stream is closed even after a failed write; it also
    // brings the buffer pointer and size up to date for the Add below.
    if (std::fclose(file) != 0 || !written)
        return false;
    return zip.Add(name, {reinterpret_cast<const std::uint8_t*>(memory.bytes), memory.size});
}

cv::Mat Thumbnail(const cv::Mat& merged)
{
    // Capped at 1, so a small image is not enlarged. 6000 x 4000 becomes 256 x 171; for 10000 x 10
    // the short side would round to 0, and the max below keeps it at 1.
    const double scale = std::min(1.0, double(ThumbnailSide) / std::max(merged.cols, merged.rows));
    const cv::Size size(std::max(1, int(merged.cols * scale + 0.5)), std::max(1, int(merged.rows * scale + 0.5)));
    cv::Mat thumbnail;
    cv::resize(merged, thumbnail, size, 0, 0, cv::INTER_AREA);
    // A preview: 8 bits are enough.
    if (thumbnail.depth() == CV_16U)
        thumbnail.convertTo(thumbnail, CV_8U, 1.0 / 257);
    return thumbnail;
}

bool SameSizes(const cv::Mat& merged, const OpenRasterLayers& layers)
{
    // Refusing an empty image also keeps Thumbnail from dividing by zero. The alpha must be 8-bit
    // because the PNG writer reads it as bytes, whatever the image's depth.
    return !merged.empty() && layers.primary.size() == merged.size() && layers.secondary.size() == merged.size()
        && layers.secondaryAlpha.size() == merged.size() && layers.secondaryAlpha.type() == CV_8UC1
        && layers.primary.depth() == merged.depth() && layers.secondary.depth() == merged.depth();
}

} // namespace

bool WriteOpenRaster(std::FILE* file, const cv::Mat& merged, const OpenRasterLayers& layers)
{
    if (!SameSizes(merged, layers))
        return false;
    ImagingZipWriter zip(file);
    const std::string mimeType = MimeType;
    // The temporary string from StackXml lives until the whole return expression ends, so its span
    // stays valid during Add.
    return zip.Add("mimetype", BytesOf(mimeType)) && zip.Add("stack.xml", BytesOf(StackXml(merged.size())))
        && AddWritten(zip, "data/primary.png", [&](std::FILE* png) { return WritePng(png, layers.primary); })
        && AddWritten(zip, "data/secondary.png",
            [&](std::FILE* png) { return WritePngWithAlpha(png, layers.secondary, layers.secondaryAlpha); })
        && AddWritten(zip, "Thumbnails/thumbnail.png", [&](std::FILE* png) { return WritePng(png, Thumbnail(merged)); })
        && AddWritten(zip, "mergedimage.png", [&](std::FILE* png) { return WritePng(png, merged); }) && zip.Finish();
}

} // namespace gpu
