#include "graphics/PngDecoder.h"

#include "graphics/OpenCvExifOrientation.h"

#include <opencv2/core.hpp>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, then the length of the first chunk, then its name.
constexpr std::size_t FirstChunkNameOffset = 12;
constexpr std::size_t ChunkFrameBytes = 12; // length, name, CRC
// cv::imdecode refuses an image of more pixels (CV_IO_MAX_IMAGE_PIXELS).
constexpr std::uint64_t OpenCvPixelLimit = std::uint64_t{1} << 30;
// Chunks that never change the pixels, skipped without being stored: text and profiles could
// otherwise make libpng hold many times the file (compressed text inflates).
constexpr png_byte SkippedChunks[] = "iCCP\0iTXt\0pCAL\0sCAL\0sPLT\0tEXt\0zTXt";
constexpr int SkippedChunkCount = int(sizeof(SkippedChunks) / 5);

// OpenCV takes a file by its signature. Its libpng handles every chunk, so that a chunk skipped
// here but placed before the header would fail there: the header must come first.
bool HasPngSignatureThenHeader(Bytes file)
{
    constexpr std::uint8_t Header[] = {'I', 'H', 'D', 'R'};
    return file.size() >= FirstChunkNameOffset + sizeof(Header)
        && std::equal(std::begin(Signature), std::end(Signature), file.begin())
        && std::equal(std::begin(Header), std::end(Header), file.begin() + FirstChunkNameOffset);
}

std::uint32_t BigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Whether every chunk up to the end chunk lies within the file. OpenCV reads each of them to its
// end and fails on one that runs past the file; libpng would first allocate what the length of
// an EXIF chunk claims, up to 2 GB, before finding the bytes missing.
bool ChunksEndWithinTheFile(Bytes file)
{
    constexpr std::uint8_t End[] = {'I', 'E', 'N', 'D'};
    for (std::size_t at = sizeof(Signature); at + ChunkFrameBytes <= file.size();) {
        const std::size_t length = BigEndian(&file[at]);
        if (length > file.size() - at - ChunkFrameBytes)
            return false;
        if (std::equal(std::begin(End), std::end(End), file.begin() + std::ptrdiff_t(at + 4)))
            return true;
        at += length + ChunkFrameBytes;
    }
    return false;
}

struct Source {
    Bytes file;
    std::size_t position = 0;
};

// As OpenCV's buffer reader: asked for more than is left, it fails without reading.
void ReadFromBytes(png_structp png, png_bytep into, std::size_t count)
{
    Source& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (count > source.file.size() - source.position)
        png_error(png, "cut short");
    std::memcpy(into, source.file.data() + source.position, count);
    source.position += count;
}

[[noreturn]] void LeaveOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, extra data) are answers, not messages for stderr.
void Silent(png_structp, png_const_charp) {}

// libpng's state, destroyed whatever stage a decode reached.
struct Reading {
    Reading()
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, Silent))
        , info(png ? png_create_info_struct(png) : nullptr)
        , end(png ? png_create_info_struct(png) : nullptr)
    {
    }
    ~Reading() { png_destroy_read_struct(&png, &info, &end); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    png_structp png;
    png_infop info;
    png_infop end;
};

// ReadHeader and DecodeRows call libpng, whose errors leave them by longjmp: they hold no
// object with a destructor.

bool ReadHeader(Reading& reading, Source& source)
{
    png_structp png = reading.png;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &source, ReadFromBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, SkippedChunks, SkippedChunkCount);
    png_read_info(png, reading.info);
    return true;
}

// OpenCV's transforms for a colour read, with R, G, B kept in that order and a fourth byte of
// 255 added last instead of B, G, R: 16 bits cut to their high byte, alpha and transparency
// dropped without compositing over anything, palette and grey of any depth expanded to colour.
// Kept at 16 bits, the samples are B, G, R as OpenCV gives them, in the machine's byte order,
// without a fourth sample: a 16-bit photo's alpha would cost a quarter of its memory.
void SetColourTransforms(png_structp png, png_infop info, bool keepSixteenBits)
{
    const int depth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (depth == 16 && keepSixteenBits) {
        png_set_swap(png);
        png_set_bgr(png);
    } else if (depth == 16) {
        png_set_strip_16(png);
    }
    png_set_strip_alpha(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (depth != 16 || !keepSixteenBits)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Fills `rows` (the image's, `rowBytes` each: 4 samples a pixel, 3 at 16 bits) and reads on to the end chunk,
// as OpenCV does, so that a file it fails on anywhere is declined here too. `exif` is then the
// EXIF chunk libpng kept, before or after the image data, whose orientation OpenCV applies;
// a file with one in each place is declined, not knowing which of them OpenCV takes.
bool DecodeRows(Reading& reading, bool keepSixteenBits, png_bytepp rows, std::size_t rowBytes, Bytes& exif)
{
    png_structp png = reading.png;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    SetColourTransforms(png, reading.info, keepSixteenBits);
    if (png_get_rowbytes(png, reading.info) != rowBytes)
        return false;
    png_read_image(png, rows);
    png_read_end(png, reading.end);
    png_uint_32 size = 0;
    png_bytep block = nullptr;
    const bool before = png_get_eXIf_1(png, reading.info, &size, &block) != 0;
    const bool after = png_get_eXIf_1(png, reading.end, &size, &block) != 0;
    if (before && after)
        return false;
    if (block)
        exif = Bytes(block, size);
    return true;
}

} // namespace

cv::Mat DecodePngToRGBA(std::span<const std::uint8_t> file, PhotoDepth depth)
{
    if (!HasPngSignatureThenHeader(file) || !ChunksEndWithinTheFile(file))
        return {};
    Reading reading;
    if (!reading.png || !reading.info || !reading.end)
        return {};
    Source source{file};
    if (!ReadHeader(reading, source))
        return {};
    const png_uint_32 width = png_get_image_width(reading.png, reading.info);
    const png_uint_32 height = png_get_image_height(reading.png, reading.info);
    if (std::uint64_t(width) * height > OpenCvPixelLimit)
        return {};
    const bool keepSixteenBits = depth == PhotoDepth::AsStored && png_get_bit_depth(reading.png, reading.info) == 16;
    try {
        cv::Mat image;
        image.create(int(height), int(width), keepSixteenBits ? CV_16UC3 : CV_8UC4);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = image.ptr(int(y));
        Bytes exif;
        if (!DecodeRows(reading, keepSixteenBits, rows.data(), image.elemSize() * width, exif))
            return {};
        return OrientedAsOpenCv(std::move(image), OpenCvExifOrientation(exif));
    } catch (const std::exception&) {
        // Memory running out for the image or its turned copy.
        return {};
    }
}
