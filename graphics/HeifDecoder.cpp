#include "graphics/HeifDecoder.h"

#include "graphics/ImageHeader.h"
#include "platform/gpu/d3d/D3D11.h"

#include <libheif/heif.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace {

constexpr int BytesPerPixel = 4;

// libheif's objects, each freed by its own call.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;

// The primary image, turned and mirrored, as 8-bit R, G, B, A in libheif's buffer.
Image DecodePrimary(std::span<const std::uint8_t> file)
{
    const Context context(heif_context_alloc());
    if (!context)
        return {};
    // libheif refuses a larger side as it reads the boxes, before it allocates the image; the
    // tiles of a grid may be larger than the image they make up (padded to whole blocks).
    heif_context_set_maximum_image_size_limit(context.get(), D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION);
    if ( heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr).code
            != heif_error_Ok)
        return {};
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return {};
    const Handle handle(primary);
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        return {};
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
            .code
        != heif_error_Ok)
        return {};
    return Image(decoded);
}

// Copies libheif's rows into `target` with every alpha byte opaque, in one pass.
void CopyOpaque(const std::uint8_t* rows, int stride, cv::Mat& target)
{
    static_assert(std::endian::native == std::endian::little, "alpha is the top byte of a pixel's word");
    constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;
    for (int y = 0; y < target.rows; ++y) {
        const std::uint8_t* const source = rows + std::size_t(y) * std::size_t(stride);
        auto* const pixels = target.ptr<std::uint32_t>(y);
        for (int x = 0; x < target.cols; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, source + std::size_t(x) * BytesPerPixel, sizeof pixel);
            pixels[x] = pixel | OpaqueAlpha;
        }
    }
}

} // namespace

cv::Mat DecodeHeifToRGBA(std::span<const std::uint8_t> file)
{
    // libheif takes a file by the brands of its first box.
    constexpr std::size_t TypeBoxBytes = 64;
    constexpr std::size_t ShortestTypeBox = 12;
    if (file.size() < ShortestTypeBox
        || heif_check_filetype(file.data(), int(std::min(file.size(), TypeBoxBytes))) != heif_filetype_yes_supported)
        return {};
    // The caller bounded the memory by the size the header claims; a grid of tiles states
    // the size it assembles apart from it, and libheif does not hold the two together.
    const std::optional<ImageHeaderSize> claimed = ReadImageHeaderSize(file);
    if (!claimed)
        return {};
    try {
        const Image image = DecodePrimary(file);
        if (!image)
            return {};
        int stride = 0;
        const std::uint8_t* const rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        if (!rows || width <= 0 || height <= 0 || heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != 32
            || std::uint64_t(width) * std::uint64_t(height) > claimed->width * claimed->height)
            return {};
        cv::Mat photo(height, width, CV_8UC4);
        CopyOpaque(rows, stride, photo);
        return photo;
    } catch (const std::exception&) {
        // Memory running out for the image.
        return {};
    }
}
