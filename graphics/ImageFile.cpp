#include "graphics/ImageFile.h"

#include "graphics/HeifDecoder.h"
#include "graphics/ImageHeader.h"
#include "graphics/JpegDecoder.h"
#include "graphics/PngDecoder.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/base/RegularFile.h"
#include "platform/gpu/imaging/OpenCvCodecs.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>
#include <fstream>
#include <limits>
#include <span>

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

// Why an image of `size` cannot be held or shown; empty when it can.
QString SizeProblem(const ImageHeaderSize& size, std::uint64_t pixelLimit)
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
    if (pixels > pixelLimit)
        return QStringLiteral("too large: %1 (%2 megapixels), more than the %3 megapixels the available memory can hold")
            .arg(dimensions, Megapixels(pixels), Megapixels(pixelLimit));
    return {};
}

// The photo as R, G, B, A bytes, the textures' order: the controls' bitmaps then share its
// pixels instead of each holding a copy. Empty when it cannot be decoded; `problem` then says
// why when the cause is not the file itself (the codec module is missing).
cv::Mat Decode(std::span<const std::uint8_t> file, QString& problem)
{
    // Photos are mostly JPEG or PNG files, which need no module of codecs.
    if (cv::Mat photo = DecodeJpegToRGBA(file); !photo.empty())
        return photo;
    if (cv::Mat photo = DecodePngToRGBA(file); !photo.empty())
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
    const cv::Mat decoded = codecs->Decode(file);
    cv::Mat photo;
    try {
        if (!decoded.empty())
            cv::cvtColor(decoded, photo, cv::COLOR_BGR2RGBA);
    } catch (const std::exception&) {
        // Memory running out.
    }
    return photo;
}

} // namespace

std::uint64_t ImagePixelLimit()
{
    const std::uint64_t memory = std::min({AvailableMemoryBytes(), ResourceLimitBytes(RLIMIT_AS),
        ResourceLimitBytes(RLIMIT_DATA), ControlGroupRoomBytes()});
    return memory / SessionBytesPerPixel;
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
    const base::RegularFileRead file =
        base::ReadRegularFile(QFile::decodeName(QByteArray::fromStdString(path)), LargestImageFileBytes);
    if (file.failure == base::RegularFileRead::Failure::Missing)
        return Refused(ImageFileRead::Status::Missing, file.Reason());
    if (!file.Succeeded())
        return Refused(ImageFileRead::Status::Unreadable, file.Reason());
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(file.bytes.constData()), std::size_t(file.bytes.size()));
    const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(bytes);
    // Without a size from the header nothing bounds what the decoder would allocate.
    if (!size)
        return Refused(ImageFileRead::Status::Unreadable, QStringLiteral("not an image, or damaged"));
    if (const QString problem = SizeProblem(*size, pixelLimit); !problem.isEmpty())
        return Refused(ImageFileRead::Status::Unreadable, problem);
    ImageFileRead read;
    QString problem;
    read.image = Decode(bytes, problem);
    if (read.image.empty())
        return Refused(ImageFileRead::Status::Unreadable,
                       problem.isEmpty() ? QStringLiteral("not an image, or damaged") : problem);
    if (IsTruncatedJpeg(bytes)) {
        read.status = ImageFileRead::Status::Damaged;
        read.cause = QStringLiteral("damaged: the file ends before the end of the picture");
    } else {
        read.status = ImageFileRead::Status::Read;
    }
    return read;
}
