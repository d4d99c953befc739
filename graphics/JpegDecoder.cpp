#include "graphics/JpegDecoder.h"

#include <opencv2/core.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int App1 = JPEG_APP0 + 1;
// OpenCV takes the TIFF header of an APP1 marker this far into its data, after "Exif\0\0",
// without looking at those six bytes.
constexpr std::size_t TiffHeaderOffset = 6;
// cv::imdecode refuses an image of more pixels (CV_IO_MAX_IMAGE_PIXELS).
constexpr std::uint64_t OpenCvPixelLimit = std::uint64_t{1} << 30;
// Rows asked of libjpeg per call: the most one row of blocks gives (4 x 8 with the tallest
// sampling).
constexpr int RowsPerRead = 32;
constexpr int NormalOrientation = 1;

// OpenCV's decoder takes a file by these bytes; others are not JPEGs to it.
bool HasJpegSignature(Bytes file)
{
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void LeaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Warnings (corrupt data, stray bytes) and errors are answers, not messages for stderr.
void Silent(j_common_ptr) {}

void Nothing(j_decompress_ptr) {}

// OpenCV's memory source: at the end of the bytes the decoder is suspended, where libjpeg's own
// would insert an end marker and decode the missing rows as grey.
boolean SuspendAtEnd(j_decompress_ptr)
{
    return FALSE;
}

void SkipWithinBytes(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    const std::size_t skipped = count > 0 ? std::min(std::size_t(count), source.bytes_in_buffer) : 0;
    source.next_input_byte += skipped;
    source.bytes_in_buffer -= skipped;
}

// libjpeg's state, destroyed whatever stage a decode reached (destroying a state never
// created does nothing).
struct Decompression {
    Decompression() { info.err = jpeg_std_error(&error.manager); }
    ~Decompression() { jpeg_destroy_decompress(&info); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    jpeg_decompress_struct info{};
    ErrorExit error{};
    jpeg_source_mgr source{};
};

// ReadHeader and DecodeRows call libjpeg, whose errors leave them by longjmp: they hold no
// object with a destructor.

// As OpenCV reads a header: keeping the APP1 markers for the orientation.
bool ReadHeader(Decompression& decompression, Bytes file)
{
    jpeg_decompress_struct& info = decompression.info;
    decompression.error.manager.error_exit = LeaveOnError;
    decompression.error.manager.output_message = Silent;
    if (setjmp(decompression.error.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_source_mgr& source = decompression.source;
    source.next_input_byte = file.data();
    source.bytes_in_buffer = file.size();
    source.init_source = Nothing;
    source.fill_input_buffer = SuspendAtEnd;
    source.skip_input_data = SkipWithinBytes;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = Nothing;
    info.src = &source;
    jpeg_save_markers(&info, App1, 0xFFFF);
    // A header cut short suspends; OpenCV then fails on the state libjpeg is left in.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&info);
    return true;
}

// Fills `image` (the output size, 4 bytes a pixel) several rows a call. OpenCV reads each
// row through one buffer and does not look at how many rows libjpeg gave, so a row the file
// ends before repeats the last row decoded; before the first there is nothing to repeat.
bool DecodeRows(Decompression& decompression, cv::Mat& image)
{
    jpeg_decompress_struct& info = decompression.info;
    if (setjmp(decompression.error.jump) != 0)
        return false;
    // Suspended while it reads every scan of a progressive file: OpenCV fails next.
    if (!jpeg_start_decompress(&info))
        return false;
    for (int y = 0; y < image.rows;) {
        JSAMPROW rows[RowsPerRead];
        const int count = std::min(RowsPerRead, image.rows - y);
        for (int i = 0; i < count; ++i)
            rows[i] = image.ptr(y + i);
        int read = int(jpeg_read_scanlines(&info, rows, JDIMENSION(count)));
        if (read == 0) {
            if (y == 0)
                return false;
            std::memcpy(image.ptr(y), image.ptr(y - 1), image.step[0]);
            read = 1;
        }
        y += read;
    }
    // The end of the file is not read: OpenCV keeps the image whatever libjpeg finds there.
    return true;
}

// IFD0 of an EXIF block read as OpenCV's ExifReader reads it, faults included: any byte order
// but "II" is big-endian, the value of every tag it knows is read, and the first value that
// lies outside the block ends the directory, keeping the entries before it. The first
// orientation entry counts, whatever its type.
class OpenCvExifDirectory {
public:
    explicit OpenCvExifDirectory(Bytes block) : block(block), little(block.size() >= 2 && block[0] == 'I' && block[1] == 'I') {}

    // The orientation's value, NormalOrientation when there is none.
    unsigned Orientation() const
    {
        constexpr std::uint32_t TiffMark = 0x2A;
        constexpr unsigned OrientationTag = 0x0112;
        constexpr std::size_t EntryBytes = 12;
        const std::optional<std::uint32_t> directory = Read(4, 4);
        if (Read(2, 2) != TiffMark || !directory)
            return NormalOrientation;
        const std::optional<std::uint32_t> entries = Read(*directory, 2);
        std::size_t entry = std::size_t(*directory) + 2;
        for (std::uint32_t i = 0; entries && i < *entries; ++i, entry += EntryBytes) {
            const std::optional<std::uint32_t> tag = Read(entry, 2);
            if (tag == OrientationTag)
                return Read(entry + 8, 2).value_or(NormalOrientation);
            if (!tag || !ValueFits(*tag, entry))
                break;
        }
        return NormalOrientation;
    }

private:
    std::optional<std::uint32_t> Read(std::size_t at, std::size_t count) const
    {
        if (at >= block.size() || count > block.size() - at)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | block[little ? at + count - 1 - i : at + i];
        return value;
    }

    // Whether OpenCV reads the value of the entry at `entry` without leaving the block.
    bool ValueFits(std::uint32_t tag, std::size_t entry) const
    {
        switch (tag) {
        case 0x010E: // image description
        case 0x010F: // make
        case 0x0110: // model
        case 0x0131: // software
        case 0x0132: // date and time
        case 0x8298: // copyright
            return StringFits(entry);
        case 0x0128: // resolution unit
        case 0x0213: // YCbCr positioning
            return Read(entry + 8, 2).has_value();
        case 0x011A: // x resolution
        case 0x011B: // y resolution
            return RationalsFit(entry, 1);
        case 0x013E: // white point
            return RationalsFit(entry, 2);
        case 0x0211: // YCbCr coefficients
            return RationalsFit(entry, 3);
        case 0x013F: // primary chromaticities
        case 0x0214: // reference black and white
            return RationalsFit(entry, 6);
        default:
            return true;
        }
    }

    // Up to 4 bytes are taken from offset 8 of the block (not of the entry), more from the
    // offset the entry gives.
    bool StringFits(std::size_t entry) const
    {
        const std::optional<std::uint32_t> size = Read(entry + 4, 4);
        if (!size)
            return false;
        const std::optional<std::uint32_t> at = *size > 4 ? Read(entry + 8, 4) : std::optional<std::uint32_t>(8);
        return at && std::size_t(*at) + *size <= block.size();
    }

    // `count` pairs of 32-bit numbers at the offset the entry gives.
    bool RationalsFit(std::size_t entry, std::size_t count) const
    {
        const std::optional<std::uint32_t> at = Read(entry + 8, 4);
        return at && std::size_t(*at) + 8 * count <= block.size();
    }

    Bytes block;
    bool little;
};

// From the first APP1 marker of the header, whatever it holds.
unsigned ExifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != App1)
            continue;
        if (marker->data_length <= TiffHeaderOffset)
            return NormalOrientation;
        return OpenCvExifDirectory(Bytes(marker->data, marker->data_length).subspan(TiffHeaderOffset)).Orientation();
    }
    return NormalOrientation;
}

// OpenCV's turns for orientations 2 to 8; other values leave the image as decoded.
cv::Mat Oriented(cv::Mat image, unsigned orientation)
{
    if (orientation >= 5 && orientation <= 8) {
        cv::Mat turned;
        cv::transpose(image, turned);
        image = std::move(turned);
    }
    switch (orientation) {
    case 2:
    case 6:
        cv::flip(image, image, 1);
        break;
    case 3:
    case 7:
        cv::flip(image, image, -1);
        break;
    case 4:
    case 8:
        cv::flip(image, image, 0);
        break;
    default:
        break;
    }
    return image;
}

} // namespace

cv::Mat DecodeJpegToRGBA(std::span<const std::uint8_t> file)
{
    if (!HasJpegSignature(file))
        return {};
    Decompression decompression;
    if (!ReadHeader(decompression, file))
        return {};
    const jpeg_decompress_struct& info = decompression.info;
    // OpenCV converts CMYK and YCCK by a formula of its own.
    if (info.num_components == 4 || std::uint64_t(info.output_width) * info.output_height > OpenCvPixelLimit)
        return {};
    const unsigned orientation = ExifOrientation(info);
    try {
        cv::Mat image;
        image.create(int(info.output_height), int(info.output_width), CV_8UC4);
        if (!DecodeRows(decompression, image))
            return {};
        return Oriented(std::move(image), orientation);
    } catch (const cv::Exception&) {
        // Memory running out for the image or its turned copy.
        return {};
    }
}
