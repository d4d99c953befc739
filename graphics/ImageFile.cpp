#include "graphics/ImageFile.h"

#include "graphics/HeifDecoder.h"
#include "graphics/ImageHeader.h"
#include "graphics/JpegDecoder.h"
#include "graphics/PngDecoder.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/base/NativePath.h"
#include "platform/base/RegularFile.h"
#include "platform/gpu/imaging/OpenCvCodecs.h"


#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <span>
#include <variant>

#include <sys/resource.h>

namespace {

// OpenCV's decoders take the file as one row of bytes, whose length is an int.
constexpr std::int64_t LargestImageFileBytes = std::numeric_limits<int>::max();

constexpr std::uint64_t Unlimited = std::numeric_limits<std::uint64_t>::max();

// A "Name:   12345 kB" line of /proc/meminfo, in bytes.
std::uint64_t AvailableMemoryBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit) {
        if (name == "MemAvailable:")
            return kilobytes * 1024;
    }
    return Unlimited;
}

std::uint64_t ResourceLimitBytes(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return Unlimited;
    return limit.rlim_cur;
}

// The room left under a cgroup v2 memory limit ("max" when there is none).
std::uint64_t ControlGroupRoomBytes()
{
    std::ifstream maximumFile("/sys/fs/cgroup/memory.max");
    std::ifstream currentFile("/sys/fs/cgroup/memory.current");
    std::uint64_t maximum = 0;
    std::uint64_t current = 0;
    if (!(maximumFile >> maximum) || !(currentFile >> current))
        return Unlimited;
    return maximum > current ? maximum - current : 0;
}

std::atomic<std::uint64_t> pixelCap = Unlimited;

std::mutex budgetMutex;
std::uint64_t pixelsDecoding = 0; // the pixels of the DecodingPixels held

ImageFileRead Refused(ImageFileRead::Status status, const QString& cause)
{
    ImageFileRead read;
    read.status = status;
    read.cause = cause;
    return read;
}

QString Megapixels(std::uint64_t pixels)
{
    return QString::number(double(pixels) / 1e6, 'f', 1);
}

// Why an image of `size` cannot be held or shown beside `decoding` pixels of other photos
// being decoded; empty when it can.
QString SizeProblem(const ImageHeaderSize& size, std::uint64_t pixelLimit, std::uint64_t decoding)
{
    const QString dimensions = QStringLiteral("%1 x %2 pixels").arg(size.width).arg(size.height);
    if (size.width == 0 || size.height == 0)
        return QStringLiteral("not an image, or damaged: its header gives %1").arg(dimensions);
    constexpr std::uint64_t largestSide = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    if (size.width > largestSide || size.height > largestSide)
        return QStringLiteral("too large: %1, more than the largest side of %2 pixels an image can have")
            .arg(dimensions)
            .arg(largestSide);
    // Both sides are at most 16384 here, so the product cannot overflow.
    const std::uint64_t pixels = size.width * size.height;
    if (pixels <= pixelLimit - std::min(decoding, pixelLimit))
        return {};
    QString problem = QStringLiteral("too large: %1 (%2 megapixels), more than the %3 megapixels the available memory can hold")
                          .arg(dimensions, Megapixels(pixels), Megapixels(pixelLimit));
    if (decoding > 0)
        problem += QStringLiteral(" beside the %1 megapixels of another photo being read").arg(Megapixels(decoding));
    return problem;
}

// Why a file the decoders do not read is refused: its kind when the header names one they
// cannot read, else damage.
QString NotDecodable(std::span<const std::uint8_t> file)
{
    const std::string kind = UnsupportedImageKind(file);
    if (kind.empty())
        return QStringLiteral("not an image, or damaged");
    return QStringLiteral("not supported: %1").arg(QString::fromStdString(kind));
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

// Headers are short, but a JPEG's frame header may follow long metadata segments (Exif, a
// colour profile, XMP): the start read grows until the header is whole or clearly absent.
constexpr std::int64_t FirstHeaderBytes = 64 * 1024;
constexpr std::int64_t LargestHeaderBytes = 16 * 1024 * 1024;

// A TIFF's header is where its first bytes point: the start read does not grow for it.
base::RegularFileRead ReadHeader(const base::RegularFileReader& file)
{
    for (std::int64_t count = FirstHeaderBytes;; count *= 4) {
        base::RegularFileRead start = file.ReadStart(count);
        if (!start.Succeeded() || start.bytes.size() >= start.size || count >= LargestHeaderBytes)
            return start;
        const std::span<const std::uint8_t> bytes = BytesOf(start.bytes);
        if (!HasKnownImageSignature(bytes) || ReadImageHeaderSize(bytes) || TiffDirectoryOffset(bytes))
            return start;
    }
}

// The most a TIFF's first directory is read of: thousands of entries, where photos have tens.
constexpr std::int64_t TiffDirectoryBytes = 64 * 1024;

// The size the header claims, from the file's first bytes `start` or, for a TIFF whose first
// directory does not lie whole within them, from that directory read where it lies.
std::optional<ImageHeaderSize> ClaimedSize(const base::RegularFileReader& file, const base::RegularFileRead& start)
{
    const std::span<const std::uint8_t> bytes = BytesOf(start.bytes);
    if (std::optional<ImageHeaderSize> size = ReadImageHeaderSize(bytes))
        return size;
    const std::optional<std::uint64_t> directory = TiffDirectoryOffset(bytes);
    if (!directory || *directory >= std::uint64_t(start.size))
        return std::nullopt;
    const base::RegularFileRead read = file.ReadRange(std::int64_t(*directory), TiffDirectoryBytes);
    return read.Succeeded() ? ReadTiffHeaderSize(bytes, BytesOf(read.bytes)) : std::nullopt;
}

// The largest file a picture of `pixels` pixels needs: 16-bit R, G, B, A uncompressed takes 8
// bytes a pixel and float R, G, B, A 16, with room for several frames, then metadata.
constexpr std::uint64_t LargestFileBytesPerPixel = 24;
constexpr std::uint64_t LargestMetadataBytes = 64 * 1024 * 1024;

std::int64_t LargestFileBytesFor(std::uint64_t pixels)
{
    return std::int64_t(std::min<std::uint64_t>(
        pixels * LargestFileBytesPerPixel + LargestMetadataBytes, std::uint64_t(LargestImageFileBytes)));
}

// The photo as R, G, B, A bytes, the textures' order: the controls' bitmaps then share its
// pixels instead of each holding a copy. Empty when it cannot be decoded; `problem` then says
// why when the cause is not the file itself (the codec module is missing).
cv::Mat Decode(std::span<const std::uint8_t> file, PhotoDepth depth, QString& problem)
{
    // Photos are mostly JPEG or PNG files, which need no module of codecs.
    if (cv::Mat photo = DecodeJpegToRGBA(file); !photo.empty())
        return photo;
    if (cv::Mat photo = DecodePngToRGBA(file, depth); !photo.empty())
        return photo;
    // OpenCV's codecs read no HEIF.
    if (cv::Mat photo = DecodeHeifToRGBA(file); !photo.empty())
        return photo;
    std::string missing;
    const gpu::OpenCvCodecs* const codecs = gpu::OpenCvCodecs::Load(&missing);
    if (!codecs) {
        problem = QStringLiteral("cannot be decoded: %1").arg(QString::fromStdString(missing));
        return {};
    }
    const cv::Mat decoded = codecs->Decode(file, depth == PhotoDepth::AsStored);
    // A 16-bit photo stays B, G, R, without an alpha channel (PhotoDepth.h).
    if (decoded.depth() == CV_16U)
        return decoded;
    cv::Mat photo;
    try {
        if (!decoded.empty())
            cv::cvtColor(decoded, photo, cv::COLOR_BGR2RGBA);
    } catch (const std::exception&) {
        // Memory running out.
    }
    return photo;
}

ImageFileRead DecodeWithin(std::span<const std::uint8_t> bytes, PhotoDepth depth)
{
    ImageFileRead read;
    QString problem;
    read.image = Decode(bytes, depth, problem);
    if (read.image.empty())
        return Refused(ImageFileRead::Status::Unreadable, problem.isEmpty() ? NotDecodable(bytes) : problem);
    if (IsTruncatedJpeg(bytes)) {
        read.status = ImageFileRead::Status::Damaged;
        read.cause = QStringLiteral("damaged: the file ends before the end of the picture");
    } else {
        read.status = ImageFileRead::Status::Read;
    }
    return read;
}

// The picture size the header of the open `file` claims, or why it is refused: a kind that
// cannot be read, no header, a size the session cannot hold, or a file larger than that
// size needs.
std::variant<ImageHeaderSize, QString> CheckHeader(const base::RegularFileReader& file, std::uint64_t pixelLimit)
{
    if (!file.Opened().Succeeded())
        return file.Opened().Reason();
    const base::RegularFileRead start = ReadHeader(file);
    if (!start.Succeeded())
        return start.Reason();
    const std::span<const std::uint8_t> header = BytesOf(start.bytes);
    const std::optional<ImageHeaderSize> size = ClaimedSize(file, start);
    // Without a size from the header nothing bounds what the decoder would allocate.
    if (!size)
        return NotDecodable(header);
    if (QString problem = SizeProblem(*size, pixelLimit, 0); !problem.isEmpty())
        return problem;
    if (start.size > LargestFileBytesFor(size->width * size->height))
        return QStringLiteral("not an image, or damaged: %1 bytes, more than a picture of %2 x %3 pixels needs")
            .arg(start.size)
            .arg(size->width)
            .arg(size->height);
    return *size;
}

} // namespace

std::uint64_t ImagePixelLimit()
{
    const std::uint64_t memory = std::min({AvailableMemoryBytes(), ResourceLimitBytes(RLIMIT_AS),
        ResourceLimitBytes(RLIMIT_DATA), ControlGroupRoomBytes()});
    return std::min<std::uint64_t>(memory / SessionBytesPerPixel, pixelCap);
}

void CapImagePixels(std::uint64_t pixels)
{
    pixelCap = pixels;
}

ImageFileRead DecodeImageFile(const std::string& path)
{
    return DecodeImageFile(path, ImagePixelLimit());
}

// The decoders repeat the last row a cut-short file holds down to the bottom.
QString ImageFileRead::DamagedShowsText()
{
    return QStringLiteral("shown down to where its file ends; below that, its last row read is repeated to the "
                          "bottom, which shows as streaks");
}

ImageFileRead DecodeImageFile(const std::string& path, std::uint64_t pixelLimit)
{
    return DecodeImageFile(path, pixelLimit, PhotoDepth::EightBits);
}

ImageFileRead DecodeImageFile(const std::string& path, std::uint64_t limit, PhotoDepth depth)
{
    // A photo kept at 16 bits takes twice the bytes of each of its pixels.
    const std::uint64_t pixelLimit = depth == PhotoDepth::AsStored ? limit / 2 : limit;
    const base::RegularFileReader file(base::PathFromNative(QByteArray::fromStdString(path)));
    if (file.Opened().failure == base::RegularFileRead::Failure::Missing)
        return Refused(ImageFileRead::Status::Missing, file.Opened().Reason());
    // The header first: what it claims bounds the memory of everything after it.
    const std::variant<ImageHeaderSize, QString> header = CheckHeader(file, pixelLimit);
    if (const QString* problem = std::get_if<QString>(&header))
        return Refused(ImageFileRead::Status::Unreadable, *problem);
    const ImageHeaderSize size = std::get<ImageHeaderSize>(header);
    const base::RegularFileRead whole = file.ReadWhole(LargestImageFileBytes);
    if (!whole.Succeeded())
        return Refused(ImageFileRead::Status::Unreadable, whole.Reason());
    const std::span<const std::uint8_t> bytes = BytesOf(whole.bytes);
    if (JpegClaimsMoreThanItHolds(bytes))
        return Refused(ImageFileRead::Status::Unreadable,
            QStringLiteral("damaged: its header claims %1 x %2 pixels, more than its %3 bytes can hold")
                .arg(size.width)
                .arg(size.height)
                .arg(whole.size));
    const DecodingPixels share(size.width * size.height, pixelLimit);
    if (!share.Granted())
        return Refused(ImageFileRead::Status::Unreadable, SizeProblem(size, pixelLimit, share.HeldByOthers()));
    return DecodeWithin(bytes, depth);
}

// ---- The pixel budget -------------------------------------------------------------------

DecodingPixels::DecodingPixels(std::uint64_t pixels, std::uint64_t limit)
{
    const std::lock_guard lock(budgetMutex);
    others = pixelsDecoding;
    if (pixels > limit || others > limit - pixels)
        return;
    pixelsDecoding += pixels;
    this->pixels = pixels;
}

DecodingPixels::~DecodingPixels()
{
    const std::lock_guard lock(budgetMutex);
    pixelsDecoding -= pixels;
}
