#include "platform/gpu/ImagingPngWriter.h"

#include "platform/gpu/WorkerPool.h"

#include <opencv2/core/mat.hpp>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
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

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

void PutBigEndian(Bytef* at, uint32_t value)
{
    at[0] = Bytef(value >> 24);
    at[1] = Bytef(value >> 16);
    at[2] = Bytef(value >> 8);
    at[3] = Bytef(value);
}

// A growable byte buffer whose new bytes are never filled, as deflate overwrites them.
class ByteBuffer {
public:
    void Reserve(size_t capacity)
    {
        if (capacity <= this->capacity)
            return;
        auto grown = std::make_unique_for_overwrite<Bytef[]>(capacity);
        std::copy_n(bytes.get(), size, grown.get());
        bytes = std::move(grown);
        this->capacity = capacity;
    }
    void Append(const Bytef* data, size_t count)
    {
        Reserve(size + count);
        std::copy_n(data, count, bytes.get() + size);
        size += count;
    }
    Bytef* Data() const { return bytes.get(); }
    size_t Size() const { return size; }
    size_t Spare() const { return capacity - size; }
    void Grow(size_t count) { size += count; }

private:
    std::unique_ptr<Bytef[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
};

// A chunk's length, type and data; the CRC covers type and data.
ByteBuffer Chunk(const char* type, const Bytef* data, size_t size)
{
    ByteBuffer chunk;
    chunk.Reserve(ChunkHeaderBytes + size + ChunkCrcBytes);
    Bytef header[ChunkHeaderBytes];
    PutBigEndian(header, uint32_t(size));
    std::copy_n(type, 4, header + 4);
    chunk.Append(header, ChunkHeaderBytes);
    chunk.Append(data, size);
    Bytef crc[ChunkCrcBytes];
    PutBigEndian(crc, uint32_t(crc32(0, chunk.Data() + 4, uInt(chunk.Size() - 4))));
    chunk.Append(crc, ChunkCrcBytes);
    return chunk;
}

bool WriteBytes(std::FILE* file, const ByteBuffer& bytes)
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

// A run of rows deflated on its own: one IDAT chunk, and the checksum and length of the
// filtered bytes it holds, for the stream's checksum.
struct Stripe {
    ByteBuffer chunk;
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

// Writes finished stripes in row order, whichever lane finished them; the lane that finds
// the next stripe ready writes it and any that follow, so no lane waits for another.
class OrderedStripeWriter {
public:
    OrderedStripeWriter(std::FILE* file, int stripeCount) : file(file), pending(size_t(stripeCount)) {}

    void Finish(int index, Stripe stripe)
    {
        std::unique_lock lock(mutex);
        pending[size_t(index)] = std::move(stripe);
        if (writing)
            return;
        writing = true;
        while (!failed && nextToWrite < pending.size() && pending[nextToWrite].chunk.Data()) {
            const Stripe next = std::move(pending[nextToWrite]);
            lock.unlock();
            const bool written = WriteBytes(file, next.chunk);
            lock.lock();
            adler = adler32_combine(adler, next.adler, z_off_t(next.filteredBytes));
            failed = failed || !written;
            ++nextToWrite;
        }
        writing = false;
    }
    void Fail()
    {
        std::lock_guard lock(mutex);
        failed = true;
    }
    bool Failed()
    {
        std::lock_guard lock(mutex);
        return failed;
    }
    bool Complete() const { return !failed && nextToWrite == pending.size(); }
    uLong Adler() const { return adler; }

private:
    std::FILE* const file;
    std::mutex mutex;
    std::vector<Stripe> pending;
    size_t nextToWrite = 0;
    bool writing = false;
    bool failed = false;
    uLong adler = adler32(0, nullptr, 0);
};

// One lane's deflate state, reset for each stripe it takes.
class StripeDeflater {
public:
    StripeDeflater(const cv::Mat& bgr, const StripeLayout& layout) : bgr(bgr), layout(layout)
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

    bool IsReady() const { return ready; }
    bool Deflate(int index, Stripe& stripe);

private:
    bool DeflateInput(int flush, ByteBuffer& out);

    const cv::Mat& bgr;
    const StripeLayout layout;
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> filtered = std::vector<Bytef>(size_t(bgr.cols) * BytesPerPixel + 1);
};

// The first stripe opens the zlib stream, the last ends it; the others end with a sync
// flush, so their deflate blocks follow one another on byte boundaries.
bool StripeDeflater::Deflate(int index, Stripe& stripe)
{
    const int firstRow = index * layout.rowsPerStripe;
    const int endRow = std::min(bgr.rows, firstRow + layout.rowsPerStripe);
    const bool last = index == layout.count - 1;
    stripe.filteredBytes = size_t(endRow - firstRow) * filtered.size();
    stripe.adler = adler32(0, nullptr, 0);
    if (deflateReset(&stream) != Z_OK)
        return false;
    ByteBuffer& chunk = stripe.chunk;
    chunk.Reserve(ChunkHeaderBytes + deflateBound(&stream, uLong(stripe.filteredBytes)) + FlushReserve);
    chunk.Grow(ChunkHeaderBytes);
    if (index == 0)
        chunk.Append(ZlibHeader, sizeof ZlibHeader);
    for (int y = firstRow; y < endRow; ++y) {
        FilterRow(bgr.ptr<uint8_t>(y), size_t(bgr.cols), filtered.data());
        stripe.adler = adler32(stripe.adler, filtered.data(), uInt(filtered.size()));
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        const int flush = y + 1 < endRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        if (!DeflateInput(flush, chunk))
            return false;
    }
    const size_t dataBytes = chunk.Size() - ChunkHeaderBytes;
    PutBigEndian(chunk.Data(), uint32_t(dataBytes));
    std::copy_n("IDAT", 4, chunk.Data() + 4);
    Bytef crc[ChunkCrcBytes];
    PutBigEndian(crc, uint32_t(crc32(0, chunk.Data() + 4, uInt(dataBytes + 4))));
    chunk.Append(crc, ChunkCrcBytes);
    return true;
}

// Deflates the input set in the stream until deflate has taken all of it and, for a flush
// or the finish, written everything out.
bool StripeDeflater::DeflateInput(int flush, ByteBuffer& out)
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

// A lane takes the next stripe not yet taken until none is left or the write has failed.
void DeflateStripes(const cv::Mat& bgr, const StripeLayout& layout, std::atomic<int>& nextStripe,
                    OrderedStripeWriter& writer)
{
    try {
        StripeDeflater deflater(bgr, layout);
        if (!deflater.IsReady()) {
            writer.Fail();
            return;
        }
        for (int index = nextStripe++; index < layout.count && !writer.Failed(); index = nextStripe++) {
            Stripe stripe;
            if (!deflater.Deflate(index, stripe)) {
                writer.Fail();
                return;
            }
            writer.Finish(index, std::move(stripe));
        }
    } catch (const std::bad_alloc&) {
        writer.Fail();
    }
}

bool WriteImageData(std::FILE* file, const cv::Mat& bgr, uLong& adler)
{
    const StripeLayout layout = LayoutOf(bgr);
    OrderedStripeWriter writer(file, layout.count);
    std::atomic<int> nextStripe{0};
    WorkerPool& pool = WorkerPool::Shared();
    pool.Run(std::min(pool.Concurrency(), layout.count),
             [&](int) { DeflateStripes(bgr, layout, nextStripe, writer); });
    adler = writer.Adler();
    return writer.Complete();
}

} // namespace

bool WritePngFile(const std::string& path, const cv::Mat& bgr)
{
    File file(std::fopen(path.c_str(), "wb"));
    uLong adler = 0;
    if (!file || !WriteHeader(file.get(), bgr) || !WriteImageData(file.get(), bgr, adler)
        || !WriteTrailer(file.get(), adler))
        return false;
    return std::fclose(file.release()) == 0;
}

} // namespace gpu
