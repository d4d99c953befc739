#include "platform/gpu/imaging/ImagingPngWriter.h"

#include "platform/gpu/imaging/ImagingStripeWriter.h"

#include <opencv2/core/mat.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace gpu {
namespace {

constexpr size_t BytesPerPixel = 3;
// Filtered bytes per stripe: enough that a stripe's own costs (a flush, a chunk header, a
// deflate reset) vanish, few enough that both cores stay busy to the last stripe.
constexpr size_t StripeBytes = size_t{1} << 20;
constexpr int CompressionLevel = 1;
constexpr int RawDeflateWindowBits = -15; // 32 KiB window, no zlib wrapper of its own
constexpr int MemoryLevel = 8;
constexpr Bytef SubFilter = 1;
// The stream's zlib header for a 32 KiB window at the fastest level, as zlib writes it.
constexpr Bytef ZlibHeader[] = {0x78, 0x01};
constexpr Bytef PngSignature[] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr size_t ChunkHeaderBytes = 8; // length and type
constexpr size_t ChunkCrcBytes = 4;
// Room beyond deflateBound for the sync flush's empty stored block and the zlib header.
constexpr size_t FlushReserve = 64;

void PutBigEndian(Bytef* at, uint32_t value)
{
    at[0] = Bytef(value >> 24);
    at[1] = Bytef(value >> 16);
    at[2] = Bytef(value >> 8);
    at[3] = Bytef(value);
}

// Completes a chunk whose data follows room for its header: the length and type go in front,
// the CRC over type and data behind.
void SealChunk(ImagingByteBuffer& chunk, const char* type)
{
    const size_t dataBytes = chunk.Size() - ChunkHeaderBytes;
    PutBigEndian(chunk.Data(), uint32_t(dataBytes));
    std::copy_n(type, 4, chunk.Data() + 4);
    Bytef crc[ChunkCrcBytes];
    PutBigEndian(crc, uint32_t(crc32_z(0, chunk.Data() + 4, dataBytes + 4)));
    chunk.Append(crc, ChunkCrcBytes);
}

ImagingByteBuffer Chunk(const char* type, const Bytef* data, size_t size)
{
    ImagingByteBuffer chunk;
    chunk.Reserve(ChunkHeaderBytes + size + ChunkCrcBytes);
    chunk.Grow(ChunkHeaderBytes);
    chunk.Append(data, size);
    SealChunk(chunk, type);
    return chunk;
}

bool WriteBytes(std::FILE* file, const ImagingByteBuffer& bytes)
{
    return std::fwrite(bytes.Data(), 1, bytes.Size(), file) == bytes.Size();
}

bool WriteHeader(std::FILE* file, const cv::Mat& bgr)
{
    Bytef header[13];
    PutBigEndian(header, uint32_t(bgr.cols));
    PutBigEndian(header + 4, uint32_t(bgr.rows));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, one filter byte per row
    header[12] = 0; // not interlaced
    return std::fwrite(PngSignature, 1, sizeof PngSignature, file) == sizeof PngSignature
        && WriteBytes(file, Chunk("IHDR", header, sizeof header));
}

// The zlib stream's Adler-32 checksum in an IDAT chunk of its own, then the end chunk.
bool WriteTrailer(std::FILE* file, uLong adler)
{
    Bytef checksum[4];
    PutBigEndian(checksum, uint32_t(adler));
    return WriteBytes(file, Chunk("IDAT", checksum, sizeof checksum)) && WriteBytes(file, Chunk("IEND", nullptr, 0));
}

// Sub filter of one row in PNG's R, G, B order: each byte minus the same channel of the
// pixel to its left, preceded by the filter type.
void FilterRow(const uint8_t* bgr, size_t width, Bytef* filtered)
{
    filtered[0] = SubFilter;
    Bytef* out = filtered + 1;
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
    for (size_t x = 1; x < width; ++x) {
        bgr += BytesPerPixel;
        out += BytesPerPixel;
        out[0] = Bytef(bgr[2] - bgr[-1]);
        out[1] = Bytef(bgr[1] - bgr[-2]);
        out[2] = Bytef(bgr[0] - bgr[-3]);
    }
}

// A stripe's share of the stream's checksum: the Adler-32 of its filtered bytes and their count.
struct StripeChecksum {
    uLong adler = 0;
    size_t filteredBytes = 0;
};

struct StripeLayout {
    int rowsPerStripe;
    int count;
};

StripeLayout LayoutOf(const cv::Mat& bgr)
{
    const size_t rowBytes = size_t(bgr.cols) * BytesPerPixel + 1;
    const int rows = int(std::clamp<size_t>(StripeBytes / rowBytes, 1, size_t(bgr.rows)));
    return {rows, (bgr.rows + rows - 1) / rows};
}

// One lane's deflate state, reset for each stripe it takes. Each stripe becomes one IDAT
// chunk and leaves its share of the checksum in `checksums`.
class StripeDeflater {
public:
    StripeDeflater(const cv::Mat& bgr, const StripeLayout& layout, std::vector<StripeChecksum>& checksums)
        : bgr(bgr), layout(layout), checksums(checksums)
    {
        ready = deflateInit2(&stream, CompressionLevel, Z_DEFLATED, RawDeflateWindowBits, MemoryLevel, Z_RLE) == Z_OK;
    }
    ~StripeDeflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    StripeDeflater(const StripeDeflater&) = delete;
    StripeDeflater& operator=(const StripeDeflater&) = delete;

    bool Encode(int index, ImagingByteBuffer& chunk);

private:
    bool DeflateInput(int flush, ImagingByteBuffer& out);

    const cv::Mat& bgr;
    const StripeLayout layout;
    std::vector<StripeChecksum>& checksums;
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> filtered = std::vector<Bytef>(size_t(bgr.cols) * BytesPerPixel + 1);
};

// The first stripe opens the zlib stream, the last ends it; the others end with a sync
// flush, so their deflate blocks follow one another on byte boundaries.
bool StripeDeflater::Encode(int index, ImagingByteBuffer& chunk)
{
    const int firstRow = index * layout.rowsPerStripe;
    const int endRow = std::min(bgr.rows, firstRow + layout.rowsPerStripe);
    const bool last = index == layout.count - 1;
    if (!ready || deflateReset(&stream) != Z_OK)
        return false;
    StripeChecksum& checksum = checksums[size_t(index)];
    checksum.filteredBytes = size_t(endRow - firstRow) * filtered.size();
    checksum.adler = adler32(0, nullptr, 0);
    chunk.Reserve(ChunkHeaderBytes + deflateBound(&stream, uLong(checksum.filteredBytes)) + FlushReserve);
    chunk.Grow(ChunkHeaderBytes);
    if (index == 0)
        chunk.Append(ZlibHeader, sizeof ZlibHeader);
    for (int y = firstRow; y < endRow; ++y) {
        FilterRow(bgr.ptr<uint8_t>(y), size_t(bgr.cols), filtered.data());
        checksum.adler = adler32_z(checksum.adler, filtered.data(), filtered.size());
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        const int flush = y + 1 < endRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        if (!DeflateInput(flush, chunk))
            return false;
    }
    SealChunk(chunk, "IDAT");
    return true;
}

// Deflates the input set in the stream until deflate has taken all of it and, for a flush
// or the finish, written everything out.
bool StripeDeflater::DeflateInput(int flush, ImagingByteBuffer& out)
{
    for (;;) {
        if (out.Spare() < FlushReserve)
            out.Reserve(out.Size() * 2 + FlushReserve);
        const uInt spare = uInt(std::min<size_t>(out.Spare(), UINT32_MAX));
        stream.next_out = out.Data() + out.Size();
        stream.avail_out = spare;
        const int result = deflate(&stream, flush);
        out.Grow(spare - stream.avail_out);
        if (result == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0)
            return true;
    }
}

uLong CombinedAdler(const std::vector<StripeChecksum>& checksums)
{
    uLong adler = adler32(0, nullptr, 0);
    for (const StripeChecksum& stripe : checksums)
        adler = adler32_combine(adler, stripe.adler, z_off_t(stripe.filteredBytes));
    return adler;
}

bool WriteImageData(std::FILE* file, const cv::Mat& bgr)
{
    const StripeLayout layout = LayoutOf(bgr);
    std::vector<StripeChecksum> checksums(size_t(layout.count));
    return WriteStripesInOrder(file, layout.count, [&] { return StripeDeflater(bgr, layout, checksums); })
        && WriteTrailer(file, CombinedAdler(checksums));
}

} // namespace

bool WritePng(std::FILE* file, const cv::Mat& bgr)
{
    return WriteHeader(file, bgr) && WriteImageData(file, bgr);
}

} // namespace gpu
