#include "platform/gpu/imaging/ImagingFileStream.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/ImagingPngWriter.h"
#include "platform/gpu/imaging/OpenCvCodecs.h"
#include "platform/gpu/imaging/PhotoMetadata.h"
#include "platform/gpu/imaging/TiffMetadataSplice.h"
#include "platform/base/NativePath.h"

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace gpu {
namespace {

using Codec = std::function<bool(std::FILE* file, const cv::Mat& image)>;

// Room for what OpenCV's encoders write, so that the bytes are never moved to a larger buffer
// (which held them twice, and grew by doubling): compressed TIFF strips of a grainy photo
// take more than its pixels. Room never written to costs no memory.
std::size_t EncodedBytesReserved(const cv::Mat& image)
{
    return image.total() * image.elemSize() * 2 + (std::size_t{1} << 20);
}

// OpenCV's BMP and TIFF encoders ignore failed writes; they encode into memory, and the
// bytes are written through the checked file like the other codecs' bytes.
bool WriteThroughOpenCv(const OpenCvCodecs& codecs, const char* extension, std::FILE* file, const cv::Mat& image)
{
    std::vector<unsigned char> encoded;
    encoded.reserve(EncodedBytesReserved(image));
    if (!codecs.Encode(extension, image, encoded))
        return false;
    return std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
}

// PNG, JPEG and OpenRaster have writers of their own that encode on every core; BMP and TIFF are
// OpenCV's. Empty for any other extension, and for OpenCV's when its codecs are missing.
Codec CodecFor(const char* codecExtension, const CodecInputs& inputs)
{
    if (std::strcmp(codecExtension, ".png") == 0)
        return WritePng;
    if (std::strcmp(codecExtension, ".jpg") == 0)
        return [jpeg = inputs.jpeg](std::FILE* file, const cv::Mat& image) { return WriteJpeg(file, image, jpeg); };
    if (std::strcmp(codecExtension, ".ora") == 0 && inputs.layers)
        return [layers = inputs.layers](std::FILE* file, const cv::Mat& merged) {
            return WriteOpenRaster(file, merged, *layers);
        };
    if (std::strcmp(codecExtension, ".bmp") != 0 && std::strcmp(codecExtension, ".tiff") != 0)
        return {};
    const OpenCvCodecs* const codecs = OpenCvCodecs::Load();
    if (!codecs)
        return {};
    return [codecs, codecExtension](std::FILE* file, const cv::Mat& image) {
        return WriteThroughOpenCv(*codecs, codecExtension, file, image);
    };
}

// Runs `write` into the stream of `file`: S_OK, or the failure of a write or of the codec.
HRESULT WriteThroughStream(base::FileReplacement& file, const std::function<bool(std::FILE*)>& write)
{
    std::FILE* const stream = file.OpenStream();
    if (!stream)
        return E_OUTOFMEMORY;
    bool written = false;
    // Memory running out, or a worker thread that cannot start, fails the write; the stream
    // is closed either way.
    try {
        written = write(stream);
    } catch (const std::exception&) {
    }
    const bool flushed = std::fclose(stream) == 0;
    if (FAILED(file.Result()))
        return file.Result();
    return written && flushed ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

} // namespace

ImagingFileStream::~ImagingFileStream() = default;

HRESULT ImagingFileStream::InitializeFromFilename(LPCWSTR fileName, DWORD access)
{
    if (const HRESULT fault = TakeFault("IWICStream::InitializeFromFilename"); FAILED(fault))
        return fault;
    if (!fileName)
        return E_INVALIDARG;
    if (access != GENERIC_WRITE)
        return E_NOTIMPL;
    if (state != State::Fresh)
        return WINCODEC_ERR_WRONGSTATE;
    file = std::make_unique<base::FileReplacement>(base::PathFromWide(fileName));
    if (FAILED(file->Result()))
        return file->Result();
    state = State::Open;
    return S_OK;
}

HRESULT ImagingFileStream::WriteImage(const char* codecExtension, const cv::Mat& image, const CodecInputs& inputs)
{
    if (const HRESULT fault = TakeFault("IWICStream::Write"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Open)
        return WINCODEC_ERR_WRONGSTATE;
    if (std::strcmp(codecExtension, ".ora") == 0 && !inputs.layers)
        return WINCODEC_ERR_WRONGSTATE;
    const Codec codec = CodecFor(codecExtension, inputs);
    if (!codec)
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    const HRESULT encoded = WriteThroughStream(*file, [&codec, &image](std::FILE* stream) { return codec(stream, image); });
    if (FAILED(encoded))
        return encoded;
    container = std::strcmp(codecExtension, ".png") == 0    ? Container::Png
        : std::strcmp(codecExtension, ".jpg") == 0  ? Container::Jpeg
        : std::strcmp(codecExtension, ".tiff") == 0 ? Container::Tiff
                                                    : Container::Other;
    imageType = image.type();
    state = State::Written;
    return S_OK;
}

// The image without metadata stays whole until the one with it is written, so a failure on
// the way still leaves a result to save.
HRESULT ImagingFileStream::WriteMetadata(const PhotoMetadata& metadata, int width, int height)
{
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    if (container == Container::Png)
        return WritePngMetadata(metadata, width, height);
    if (container == Container::Jpeg)
        return WriteJpegMetadata(metadata, width, height);
    if (container == Container::Tiff)
        return WriteTiffMetadata(metadata, width, height);
    return RewriteWithMetadata(metadata, width, height);
}

// exiv2 rewrites the whole file in memory: a JPEG or TIFF the splices cannot take.
HRESULT ImagingFileStream::RewriteWithMetadata(const PhotoMetadata& metadata, int width, int height)
{
    std::vector<unsigned char> bytes;
    if (const HRESULT read = file->ReadBack(bytes); FAILED(read))
        return read;
    if (const HRESULT added = metadata.WriteInto(bytes, width, height); FAILED(added))
        return added;
    auto withMetadata = std::make_unique<base::FileReplacement>(file->TargetPath());
    if (!withMetadata->Write(bytes.data(), bytes.size()))
        return withMetadata->Result();
    file = std::move(withMetadata);
    return S_OK;
}

// Our PNG writer puts the header chunk first and the image data after it, and exiv2 puts the
// metadata's chunks right behind the header: they are made from the header alone, closed by an
// end chunk.
HRESULT ImagingFileStream::WritePngMetadata(const PhotoMetadata& metadata, int width, int height)
{
    constexpr std::size_t HeaderBytes = 33; // the signature and the header chunk
    const std::vector<unsigned char> endChunk = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return WriteMetadataBeforeImage(metadata, width, height, HeaderBytes, HeaderBytes, endChunk);
}

// exiv2 puts a JPEG's metadata segments among those before the scan, and copies the scan as it
// is: they are made from the segments before it, the scan's header and an end marker.
HRESULT ImagingFileStream::WriteJpegMetadata(const PhotoMetadata& metadata, int width, int height)
{
    constexpr std::size_t StartBytes = 2; // the start-of-image marker
    constexpr unsigned char StartOfScan = 0xDA;
    std::vector<unsigned char> marker;
    for (std::uint64_t at = StartBytes; SUCCEEDED(file->ReadBack(at, 4, marker)) && marker[0] == 0xFF;) {
        const std::size_t segmentBytes = 2 + (std::size_t(marker[2]) << 8 | marker[3]);
        if (marker[1] != StartOfScan) {
            at += segmentBytes;
            continue;
        }
        std::vector<unsigned char> closing;
        if (const HRESULT read = file->ReadBack(at, segmentBytes, closing); FAILED(read))
            return read;
        closing.insert(closing.end(), {0xFF, 0xD9});
        return WriteMetadataBeforeImage(metadata, width, height, std::size_t(at), StartBytes, closing);
    }
    return RewriteWithMetadata(metadata, width, height);
}

// exiv2 writes the metadata into the file's first `headerBytes` followed by `closing`; its
// output, which must keep the first `keptBytes` and end in `closing` as it was, goes in front
// of the rest of the file, copied from file to file. The same bytes as exiv2 rewriting the whole
// file, which would hold it in memory two or three times.
HRESULT ImagingFileStream::WriteMetadataBeforeImage(const PhotoMetadata& metadata, int width, int height,
                                                    std::size_t headerBytes, std::size_t keptBytes,
                                                    const std::vector<unsigned char>& closing)
{
    std::vector<unsigned char> header;
    if (const HRESULT read = file->ReadBack(0, headerBytes, header); FAILED(read))
        return read;
    std::vector<unsigned char> written = header;
    written.insert(written.end(), closing.begin(), closing.end());
    if (const HRESULT added = metadata.WriteInto(written, width, height); FAILED(added))
        return added;
    if (written.size() < keptBytes + closing.size()
        || !std::equal(header.begin(), header.begin() + std::ptrdiff_t(keptBytes), written.begin())
        || !std::equal(closing.begin(), closing.end(), written.end() - std::ptrdiff_t(closing.size())))
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    return ReplaceAround(std::span(written).first(written.size() - closing.size()), headerBytes, {});
}

// exiv2 writes the metadata into a TIFF of one pixel of the image's layout, and the written file
// is copied from file to file between that and a new first directory (TiffMetadataSplice.h).
HRESULT ImagingFileStream::WriteTiffMetadata(const PhotoMetadata& metadata, int width, int height)
{
    const OpenCvCodecs* const codecs = OpenCvCodecs::Load();
    std::vector<unsigned char> small;
    if (!codecs || !codecs->Encode(".tiff", cv::Mat(1, 1, imageType, cv::Scalar::all(0)), small))
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    if (const HRESULT added = metadata.WriteInto(small, width, height); FAILED(added))
        return added;
    const auto readSmall = [&small](std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes) {
        if (offset > small.size() || count > small.size() - offset)
            return false;
        bytes.assign(small.begin() + std::ptrdiff_t(offset), small.begin() + std::ptrdiff_t(offset + count));
        return true;
    };
    const auto readLarge = [this](std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes) {
        return SUCCEEDED(file->ReadBack(offset, count, bytes));
    };
    const std::optional<std::vector<TiffEntry>> smallEntries = ReadFirstDirectory(readSmall);
    const std::optional<std::vector<TiffEntry>> largeEntries = ReadFirstDirectory(readLarge);
    std::optional<TiffSplice> splice;
    if (smallEntries && largeEntries)
        splice = SpliceTiffMetadata(std::move(small), *smallEntries, *largeEntries, file->Size());
    if (!splice)
        return RewriteWithMetadata(metadata, width, height);
    return ReplaceAround(splice->head, splice->imageFrom, splice->tail);
}

// The written file becomes `head`, its own bytes from `from` on, then `tail`: copied from file
// to file, never held in memory whole.
HRESULT ImagingFileStream::ReplaceAround(std::span<const unsigned char> head, std::uint64_t from,
                                         std::span<const unsigned char> tail)
{
    auto replaced = std::make_unique<base::FileReplacement>(file->TargetPath());
    if (!replaced->Write(head.data(), head.size()))
        return replaced->Result();
    if (const HRESULT copied = replaced->AppendFrom(*file, from); FAILED(copied))
        return copied;
    if (!replaced->Write(tail.data(), tail.size()))
        return replaced->Result();
    file = std::move(replaced);
    return S_OK;
}

HRESULT ImagingFileStream::Commit()
{
    if (const HRESULT fault = TakeFault("IWICStream::Commit"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    if (const HRESULT placed = file->Commit(); FAILED(placed))
        return placed;
    state = State::Committed;
    return S_OK;
}

} // namespace gpu
