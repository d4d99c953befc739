#include "platform/gpu/imaging/ImagingJpegWriter.h"

#include "platform/gpu/imaging/ImagingStripeWriter.h"

#include <opencv2/core/mat.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace gpu {
namespace {

constexpr int InputComponents = 3;
// Rows of one MCU with 2 x 2 chroma subsampling; without it an MCU has 8, a divisor.
constexpr int McuRows = 16;
// Restart markers count RST0 to RST7 and start again; a stripe of a multiple of 8 MCU rows,
// a restart every MCU row, ends just before RST7, so the marker that joins two stripes is
// RST7 and the next stripe's own markers continue the count. A multiple of 8 MCU rows of 16
// is one of 8-row MCUs too.
constexpr int RestartCycle = 8;
constexpr int StripeRowUnit = McuRows * RestartCycle;
constexpr size_t StripePixels = size_t{1} << 20;
// The largest width or height libjpeg encodes.
constexpr int MaxDimension = 65500;
constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StartOfFrame = 0xC0;
constexpr uint8_t StartOfScan = 0xDA;
constexpr uint8_t LastRestart[] = {MarkerPrefix, 0xD7};
constexpr uint8_t EndOfImage[] = {MarkerPrefix, 0xD9};
// The frame header's height: after the marker, the segment length and the sample precision.
constexpr size_t FrameHeightOffset = 5;
// Where the encoder starts its output buffer.
constexpr size_t InitialOutputBytes = size_t{1} << 16;

struct StripeLayout {
    int rowsPerStripe;
    int count;
};

StripeLayout LayoutOf(const cv::Mat& bgr)
{
    const size_t imageUnits = (size_t(bgr.rows) + StripeRowUnit - 1) / StripeRowUnit;
    const size_t units = std::clamp<size_t>(StripePixels / size_t(bgr.cols) / StripeRowUnit, 1, imageUnits);
    const int rows = int(units) * StripeRowUnit;
    return {rows, (bgr.rows + rows - 1) / rows};
}

uint16_t BigEndian16(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// Where a stripe's parts lie in what libjpeg wrote for it.
struct EncodedStripe {
    size_t frameHeader = 0;   // the start-of-frame marker
    size_t scanData = 0;      // the first entropy-coded byte
    size_t scanDataEnd = 0;   // the end-of-image marker
};

// Walks the marker segments from the start of the image to the start of scan. False when
// libjpeg's output is not laid out as a single baseline scan.
bool FindParts(const ImagingByteBuffer& encoded, EncodedStripe& parts)
{
    const uint8_t* bytes = encoded.Data();
    const size_t size = encoded.Size();
    if (size < 4 || bytes[size - 2] != EndOfImage[0] || bytes[size - 1] != EndOfImage[1])
        return false;
    parts.frameHeader = 0;
    for (size_t at = 2; at + 4 <= size && bytes[at] == MarkerPrefix;) {
        const size_t segmentEnd = at + 2 + BigEndian16(bytes + at + 2);
        if (bytes[at + 1] == StartOfFrame)
            parts.frameHeader = at;
        if (bytes[at + 1] == StartOfScan) {
            parts.scanData = segmentEnd;
            parts.scanDataEnd = size - 2;
            return parts.frameHeader != 0 && segmentEnd <= parts.scanDataEnd;
        }
        at = segmentEnd;
    }
    return false;
}

// libjpeg's output goes into a byte buffer that grows as needed.
struct BufferDestination {
    jpeg_destination_mgr manager;
    ImagingByteBuffer* buffer;
    size_t offered;
};

void OfferSpare(BufferDestination& destination)
{
    destination.offered = destination.buffer->Spare();
    destination.manager.next_output_byte = destination.buffer->Data() + destination.buffer->Size();
    destination.manager.free_in_buffer = destination.offered;
}

void StartDestination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<BufferDestination*>(info->dest);
    destination.buffer->Clear();
    OfferSpare(destination);
}

// Called with the buffer full. A failure to grow leaves through the error handler, as
// libjpeg expects, rather than by an exception through its C frames.
boolean GrowDestination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<BufferDestination*>(info->dest);
    destination.buffer->Grow(destination.offered);
    bool grown = true;
    try {
        destination.buffer->Reserve(std::max(InitialOutputBytes, destination.buffer->Size() * 2));
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    OfferSpare(destination);
    return TRUE;
}

void EndDestination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<BufferDestination*>(info->dest);
    destination.buffer->Grow(destination.offered - destination.manager.free_in_buffer);
}

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void LeaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// One lane's compressor, used for each stripe it takes. A stripe is compressed as an image
// of its own with a restart marker after every MCU row; the first stripe keeps the headers,
// with the whole image's height, and the others join the scan after an RST7 marker.
class StripeCompressor {
public:
    StripeCompressor(const cv::Mat& bgr, const StripeLayout& layout, const JpegSettings& settings)
        : bgr(bgr), layout(layout), settings(settings)
    {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = LeaveOnError;
        if (setjmp(error.jump) == 0) {
            jpeg_create_compress(&info);
            created = true;
        }
        destination.manager.init_destination = StartDestination;
        destination.manager.empty_output_buffer = GrowDestination;
        destination.manager.term_destination = EndDestination;
        destination.buffer = &encoded;
        info.dest = &destination.manager;
        encoded.Reserve(InitialOutputBytes);
    }
    ~StripeCompressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
    StripeCompressor(const StripeCompressor&) = delete;
    StripeCompressor& operator=(const StripeCompressor&) = delete;

    bool Encode(int index, ImagingByteBuffer& bytes);

private:
    bool Compress(int firstRow, int rowCount);
    void Join(int index, const EncodedStripe& parts, ImagingByteBuffer& bytes) const;

    const cv::Mat& bgr;
    const StripeLayout layout;
    const JpegSettings settings;
    jpeg_compress_struct info{};
    ErrorExit error{};
    BufferDestination destination{};
    bool created = false;
    ImagingByteBuffer encoded;
    std::vector<JSAMPROW> rows = std::vector<JSAMPROW>(size_t(layout.rowsPerStripe));
};

bool StripeCompressor::Encode(int index, ImagingByteBuffer& bytes)
{
    const int firstRow = index * layout.rowsPerStripe;
    const int rowCount = std::min(bgr.rows - firstRow, layout.rowsPerStripe);
    EncodedStripe parts;
    if (!created || !Compress(firstRow, rowCount) || !FindParts(encoded, parts))
        return false;
    Join(index, parts, bytes);
    return true;
}

// No object with a destructor lives between setjmp and the calls that may leave through it.
bool StripeCompressor::Compress(int firstRow, int rowCount)
{
    for (int row = 0; row < rowCount; ++row)
        rows[size_t(row)] = const_cast<JSAMPROW>(bgr.ptr<uint8_t>(firstRow + row));
    if (setjmp(error.jump) != 0) {
        jpeg_abort_compress(&info);
        return false;
    }
    info.image_width = JDIMENSION(bgr.cols);
    info.image_height = JDIMENSION(rowCount);
    info.input_components = InputComponents;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    // The defaults sample the luma twice as densely as the two chroma components each way.
    if (settings.fullChroma) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows.data() + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    return true;
}

void StripeCompressor::Join(int index, const EncodedStripe& parts, ImagingByteBuffer& bytes) const
{
    const uint8_t* const data = encoded.Data();
    const size_t scanBytes = parts.scanDataEnd - parts.scanData;
    bytes.Reserve(parts.scanData + scanBytes + sizeof LastRestart + sizeof EndOfImage);
    if (index == 0) {
        bytes.Append(data, parts.scanData);
        const size_t height = parts.frameHeader + FrameHeightOffset;
        bytes.Data()[height] = uint8_t(bgr.rows >> 8);
        bytes.Data()[height + 1] = uint8_t(bgr.rows);
    } else {
        bytes.Append(LastRestart, sizeof LastRestart);
    }
    bytes.Append(data + parts.scanData, scanBytes);
    if (index == layout.count - 1)
        bytes.Append(EndOfImage, sizeof EndOfImage);
}

} // namespace

bool WriteJpeg(std::FILE* file, const cv::Mat& bgr, const JpegSettings& settings)
{
    if (bgr.cols > MaxDimension || bgr.rows > MaxDimension)
        return false;
    const StripeLayout layout = LayoutOf(bgr);
    return WriteStripesInOrder(file, layout.count, [&] { return StripeCompressor(bgr, layout, settings); });
}

} // namespace gpu
