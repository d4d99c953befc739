#include "graphics/JpegDecoder.h"

#include "graphics/OpenCvExifOrientation.h"

#include <opencv2/core.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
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

// From the first APP1 marker of the header, whatever it holds.
unsigned ExifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != App1)
            continue;
        if (marker->data_length <= TiffHeaderOffset)
            return NormalExifOrientation;
        return OpenCvExifOrientation(Bytes(marker->data, marker->data_length).subspan(TiffHeaderOffset));
    }
    return NormalExifOrientation;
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
        return OrientedAsOpenCv(std::move(image), orientation);
    } catch (const cv::Exception&) {
        // Memory running out for the image or its turned copy.
        return {};
    }
}
