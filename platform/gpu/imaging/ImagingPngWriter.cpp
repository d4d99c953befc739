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

// What a PNG is written from: the colour of `image` (8 or 16 bits a sample, B, G, R, or
// R, G, B, A whose alpha is left out) and, when given, `alpha` (8-bit, one channel) as its
// alpha channel.
struct PngPixels {
    const cv::Mat& image;
    const cv::Mat* alpha;

    bool Deep() const { return image.depth() == CV_16U; }
    size_t BytesPerSample() const { return Deep() ? 2 : 1; }
    size_t BytesPerPixel() const { return (alpha ? 4 : 3) * BytesPerSample(); }
    size_t FilteredRowBytes() const { return size_t(image.cols) * BytesPerPixel() + 1; }
};

bool WriteHeader(std::FILE* file, const PngPixels& pixels)
{
    constexpr Bytef ColourTypeRgb = 2;
    constexpr Bytef ColourTypeRgba = 6;
    Bytef header[13];
    PutBigEndian(header, uint32_t(pixels.image.cols));
    PutBigEndian(header + 4, uint32_t(pixels.image.rows));
    header[8] = Bytef(8 * pixels.BytesPerSample()); // bits per channel
    header[9] = pixels.alpha ? ColourTypeRgba : ColourTypeRgb;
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

// A sample as PNG stores it: one byte, or two with the high byte first.
inline Bytef* PutSample(Bytef* out, uint8_t value)
{
    *out = value;
    return out + 1;
}

inline Bytef* PutSample(Bytef* out, uint16_t value)
{
    out[0] = Bytef(value >> 8);
    out[1] = Bytef(value);
    return out + 2;
}

// Row `y` in PNG's R, G, B (, A) order; an 8-bit alpha of a 16-bit image is widened, 255 to
// 65535.
template <typename Sample>
void PackRow(const PngPixels& pixels, int y, Bytef* out)
{
    constexpr int Widening = sizeof(Sample) == 2 ? 257 : 1;
    const size_t width = size_t(pixels.image.cols);
    const Sample* in = pixels.image.ptr<Sample>(y);
    const uint8_t* alpha = pixels.alpha ? pixels.alpha->ptr<uint8_t>(y) : nullptr;
    const bool redFirst = pixels.image.channels() == 4;
    const size_t inStep = size_t(pixels.image.channels());
    for (size_t x = 0; x < width; ++x, in += inStep) {
        out = PutSample(out, redFirst ? in[0] : in[2]);
        out = PutSample(out, in[1]);
        out = PutSample(out, redFirst ? in[2] : in[0]);
        if (alpha)
            out = PutSample(out, Sample(alpha[x] * Widening));
    }
}

// Row `y` with the Sub filter, preceded by the filter type: each byte minus the same byte of
// the pixel to its left. Filtered from the right, so each byte still finds its neighbour's
// own value.
void FilterRow(const PngPixels& pixels, int y, Bytef* filtered)
{
    filtered[0] = SubFilter;
    Bytef* const row = filtered + 1;
    if (pixels.Deep())
        PackRow<uint16_t>(pixels, y, row);
    else
        PackRow<uint8_t>(pixels, y, row);
    const size_t step = pixels.BytesPerPixel();
    for (size_t at = size_t(pixels.image.cols) * step; at-- > step;)
        row[at] = Bytef(row[at] - row[at - step]);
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

StripeLayout LayoutOf(const PngPixels& pixels)
{
    const int rows = int(std::clamp<size_t>(StripeBytes / pixels.FilteredRowBytes(), 1, size_t(pixels.image.rows)));
    return {rows, (pixels.image.rows + rows - 1) / rows};
}

// One lane's deflate state, reset for each stripe it takes. Each stripe becomes one IDAT
// chunk and leaves its share of the checksum in `checksums`.
class StripeDeflater {
public:
    StripeDeflater(const PngPixels& pixels, const StripeLayout& layout, std::vector<StripeChecksum>& checksums)
        : pixels(pixels), layout(layout), checksums(checksums)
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

    const PngPixels& pixels;
    const StripeLayout layout;
    std::vector<StripeChecksum>& checksums;
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> filtered = std::vector<Bytef>(pixels.FilteredRowBytes());
};

// The first stripe opens the zlib stream, the last ends it; the others end with a sync
// flush, so their deflate blocks follow one another on byte boundaries.
bool StripeDeflater::Encode(int index, ImagingByteBuffer& chunk)
{
    const int firstRow = index * layout.rowsPerStripe;
    const int endRow = std::min(pixels.image.rows, firstRow + layout.rowsPerStripe);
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
        FilterRow(pixels, y, filtered.data());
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

bool WriteImageData(std::FILE* file, const PngPixels& pixels)
{
    const StripeLayout layout = LayoutOf(pixels);
    std::vector<StripeChecksum> checksums(size_t(layout.count));
    return WriteStripesInOrder(file, layout.count, [&] { return StripeDeflater(pixels, layout, checksums); })
        && WriteTrailer(file, CombinedAdler(checksums));
}

bool WritePixels(std::FILE* file, const PngPixels& pixels)
{
    return WriteHeader(file, pixels) && WriteImageData(file, pixels);
}

} // namespace

bool WritePng(std::FILE* file, const cv::Mat& image)
{
    return WritePixels(file, {image, nullptr});
}

bool WritePngWithAlpha(std::FILE* file, const cv::Mat& image, const cv::Mat& alpha)
{
    return WritePixels(file, {image, &alpha});
}

} // namespace gpu
