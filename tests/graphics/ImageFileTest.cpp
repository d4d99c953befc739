#include "graphics/ImageFile.h"
#include "graphics/ImageHeader.h"
#include "platform/gpu/com/FaultInjection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace std::literals;

namespace {

using Bytes = std::vector<uchar>;

Bytes Encoded(const std::string& extension, int width = 8, int height = 6)
{
    cv::Mat image(height, width, CV_8UC3);
    cv::randu(image, 0, 256);
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes)) << extension;
    return bytes;
}

void PutBig(Bytes& bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + std::size_t(i)] = uchar(value & 0xFF);
}

void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i, value >>= 8)
        bytes[at + std::size_t(i)] = uchar(value & 0xFF);
}

// A small, valid file of `extension` whose header is changed to claim `width` x `height`:
// a few hundred bytes that ask the decoder for gigabytes.
Bytes ClaimingSize(const std::string& extension, std::uint32_t width, std::uint32_t height)
{
    Bytes bytes = Encoded(extension);
    if (extension == ".png") {
        PutBig(bytes, 16, width, 4);
        PutBig(bytes, 20, height, 4);
        // The chunk's CRC covers its type and data, so the decoder would believe it.
        PutBig(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)), 4);
    } else if (extension == ".jpg") {
        const uchar frame[] = {0xFF, 0xC0};
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(frame), std::end(frame));
        const std::size_t offset = std::size_t(at - bytes.begin());
        PutBig(bytes, offset + 5, height, 2);
        PutBig(bytes, offset + 7, width, 2);
    } else if (extension == ".bmp") {
        PutLittle(bytes, 18, width, 4);
        PutLittle(bytes, 22, height, 4);
    }
    return bytes;
}

std::span<const std::uint8_t> View(const Bytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

struct HeaderCase {
    const char* name;
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
    const char* extension;
};

class ImageHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaderTest, ReadsTheSizeOfEveryTypeTheDecoderWrites)
{
    const Bytes bytes = Encoded(GetParam().extension, 8, 6);
    const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(View(bytes));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 8u);
    EXPECT_EQ(size->height, 6u);
    // Every prefix is safe to look at: a header cut short gives no size or a size, never a crash.
    for (std::size_t length = 0; length < std::min<std::size_t>(bytes.size(), 64); ++length)
        ReadImageHeaderSize(View(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length))));
}

INSTANTIATE_TEST_SUITE_P(Types, ImageHeaderTest,
    testing::Values(HeaderCase{"Png", ".png"}, HeaderCase{"Jpeg", ".jpg"}, HeaderCase{"Bmp", ".bmp"},
        HeaderCase{"Tiff", ".tiff"}, HeaderCase{"Webp", ".webp"}, HeaderCase{"Ppm", ".ppm"},
        HeaderCase{"Pam", ".pam"}, HeaderCase{"SunRaster", ".ras"},
        HeaderCase{"Radiance", ".hdr"}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ImageHeader, ReadsTheSizeAHeaderClaimsWithoutTheImageData)
{
    for (const char* extension : {".png", ".jpg", ".bmp"}) {
        const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(View(ClaimingSize(extension, 60000, 50000)));
        ASSERT_TRUE(size.has_value()) << extension;
        EXPECT_EQ(size->width, 60000u) << extension;
        EXPECT_EQ(size->height, 50000u) << extension;
    }
}

// libtiff takes the first of a TIFF's repeated tags: a later width claiming less must not be
// the size the memory is granted for.
TEST(ImageHeader, TakesTheFirstOfATiffsRepeatedWidthAsLibtiffDoes)
{
    Bytes bytes = Encoded(".tiff", 8, 6);
    const std::size_t directory = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::size_t(bytes[7]) << 24;
    const std::size_t entries = bytes[directory] | bytes[directory + 1] << 8;
    for (std::size_t at = directory + 2; at < directory + 2 + 12 * entries; at += 12) {
        constexpr int PlanarConfiguration = 284; // contiguous, also when left out
        if ((bytes[at] | bytes[at + 1] << 8) == PlanarConfiguration) {
            PutLittle(bytes, at, 256, 2); // a width
            PutLittle(bytes, at + 8, 1, 2);
        }
    }
    ASSERT_EQ(cv::imdecode(bytes, cv::IMREAD_COLOR).cols, 8);
    const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(View(bytes));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 8u);
}

TEST(ImageHeader, FindsAJpegCutShort)
{
    const Bytes whole = Encoded(".jpg", 64, 64);
    EXPECT_FALSE(IsTruncatedJpeg(View(whole)));
    EXPECT_TRUE(IsTruncatedJpeg(View(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 5)))));
    EXPECT_FALSE(IsTruncatedJpeg(View(Encoded(".png"))));
}

// Pixel limit for the cases: 1 megapixel, whatever the machine has.
constexpr std::uint64_t TestPixelLimit = 1'000'000;

// Bytes, or bytes at the start of a sparse file of a gigabyte, which costs no disk.
enum class Fixture { Bytes, SparseGigabyte, Fifo, Directory, Missing };

struct DecodeCase {
    const char* name;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
    Fixture fixture;
    Bytes bytes;
    ImageFileRead::Status status;
    const char* cause; // a part of the cause
};

class DecodeImageFileTest : public testing::TestWithParam<DecodeCase> {
protected:
    std::string MakeFixture()
    {
        const QString path = folder.filePath(QStringLiteral("image"));
        const std::string native = QFile::encodeName(path).toStdString();
        switch (GetParam().fixture) {
        case Fixture::Bytes:
        case Fixture::SparseGigabyte: {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(GetParam().bytes.data()), qint64(GetParam().bytes.size()));
            if (GetParam().fixture == Fixture::SparseGigabyte) {
                EXPECT_TRUE(file.resize(qint64(1) << 30));
            }
            break;
        }
        case Fixture::Fifo: EXPECT_EQ(mkfifo(native.c_str(), 0600), 0); break;
        case Fixture::Directory: EXPECT_EQ(mkdir(native.c_str(), 0700), 0); break;
        case Fixture::Missing: break;
        }
        return native;
    }

    static long PeakResidentKilobytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    QTemporaryDir folder;
};

TEST_P(DecodeImageFileTest, RefusesOrWarnsWithTheCauseInBoundedTimeAndMemory)
{
    const std::string path = MakeFixture();
    const long peakBefore = PeakResidentKilobytes();
    const auto start = std::chrono::steady_clock::now();

    const ImageFileRead read = DecodeImageFile(path, TestPixelLimit);

    // Refused from the header: no decoder ran, so neither seconds nor gigabytes went by.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
    EXPECT_EQ(read.status, GetParam().status);
    EXPECT_TRUE(read.cause.contains(QString::fromUtf8(GetParam().cause))) << read.cause.toStdString();
    EXPECT_EQ(read.HasImage(), !read.image.empty());
}

Bytes TruncatedJpeg()
{
    const Bytes whole = Encoded(".jpg", 64, 64);
    return Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 5));
}

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// A JPEG of one grey, which codes each block in the fewest bits there are.
Bytes UniformProgressiveJpeg()
{
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(".jpg", cv::Mat(512, 512, CV_8UC3, cv::Scalar::all(128)), bytes,
        {cv::IMWRITE_JPEG_PROGRESSIVE, 1, cv::IMWRITE_JPEG_OPTIMIZE, 1}));
    return bytes;
}

// Four APP2 segments of 65,000 bytes (a colour profile, say) before the frame header: the
// header lies beyond the first bytes read.
Bytes JpegWithLongMetadata()
{
    Bytes bytes = Encoded(".jpg");
    for (int i = 0; i < 4; ++i) {
        Bytes segment(65000, 0);
        segment[0] = 0xFF;
        segment[1] = 0xE2;
        PutBig(segment, 2, 64998, 2);
        bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    }
    return bytes;
}

Bytes TwelveBitJpeg()
{
    Bytes bytes = Encoded(".jpg");
    const uchar frame[] = {0xFF, 0xC0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(frame), std::end(frame));
    at[4] = 12; // the sample precision
    return bytes;
}

Bytes FloatingPointTiff(int type)
{
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(".tiff", cv::Mat(6, 8, type, cv::Scalar(0.25, 0.5, 0.75)), bytes));
    return bytes;
}

// The header of an animated WebP: the VP8X chunk with the animation flag, then ANIM.
Bytes AnimatedWebp()
{
    const std::string_view header = "RIFF\x2e\0\0\0WEBPVP8X\x0a\0\0\0\x02\0\0\0\x07\0\0\x05\0\0ANIM\x06\0\0\0\0\0\0\0\0\0"sv;
    return Bytes(header.begin(), header.end());
}

using Status = ImageFileRead::Status;

INSTANTIATE_TEST_SUITE_P(Files, DecodeImageFileTest,
    testing::Values(DecodeCase{"WholePng", Fixture::Bytes, Encoded(".png"), Status::Read, ""},
        DecodeCase{"PngClaiming60000Squared", Fixture::Bytes, ClaimingSize(".png", 60000, 60000), Status::Unreadable,
            "60000 x 60000 pixels"},
        DecodeCase{"JpegClaiming30000Squared", Fixture::Bytes, ClaimingSize(".jpg", 30000, 30000), Status::Unreadable,
            "30000 x 30000 pixels"},
        DecodeCase{"BmpClaiming60000Squared", Fixture::Bytes, ClaimingSize(".bmp", 60000, 60000), Status::Unreadable,
            "60000 x 60000 pixels"},
        DecodeCase{"PngOverTheMemoryLimit", Fixture::Bytes, ClaimingSize(".png", 2000, 1000), Status::Unreadable,
            "2000 x 1000 pixels (2.0 megapixels), more than the 1.0 megapixels"},
        DecodeCase{"PngWiderThanATexture", Fixture::Bytes, ClaimingSize(".png", 20000, 10), Status::Unreadable,
            "largest side of 16384 pixels"},
        DecodeCase{"PngOfNoPixels", Fixture::Bytes, ClaimingSize(".png", 0, 10), Status::Unreadable, "not an image"},
        DecodeCase{"Text", Fixture::Bytes, Text("not an image"), Status::Unreadable, "not an image, or damaged"},
        DecodeCase{"EmptyFile", Fixture::Bytes, Bytes(), Status::Unreadable, "not an image, or damaged"},
        DecodeCase{"PngWithoutPixelData", Fixture::Bytes, [] {
                       Bytes png = Encoded(".png");
                       png.resize(40);
                       return png;
                   }(), Status::Unreadable, "not an image, or damaged"},
        DecodeCase{"TruncatedJpeg", Fixture::Bytes, TruncatedJpeg(), Status::Damaged, "damaged"},
        // A few hundred bytes cannot hold the 23,000 blocks of a 1000 x 1000 picture.
        DecodeCase{"JpegClaimingMoreThanItsDataHolds", Fixture::Bytes, ClaimingSize(".jpg", 1000, 1000),
            Status::Unreadable, "damaged: its header claims 1000 x 1000 pixels, more than its"},
        DecodeCase{"JpegWithLongMetadata", Fixture::Bytes, JpegWithLongMetadata(), Status::Read, ""},
        DecodeCase{"UniformProgressiveJpeg", Fixture::Bytes, UniformProgressiveJpeg(), Status::Read, ""},
        DecodeCase{"GigabyteOfZeros", Fixture::SparseGigabyte, {}, Status::Unreadable, "not an image, or damaged"},
        DecodeCase{"SmallPngInAGigabyte", Fixture::SparseGigabyte, Encoded(".png"), Status::Unreadable,
            "1073741824 bytes, more than a picture of 8 x 6 pixels needs"},
        DecodeCase{"Gif", Fixture::Bytes, Text("GIF89a\x08\0\x06\0\0\0\0;"), Status::Unreadable,
            "not supported: GIF"},
        DecodeCase{"TwelveBitJpeg", Fixture::Bytes, TwelveBitJpeg(), Status::Unreadable, "not supported: 12-bit JPEG"},
        // OpenCV reads floating-point TIFFs of three channels, and not those of one.
        DecodeCase{"ColourFloatingPointTiff", Fixture::Bytes, FloatingPointTiff(CV_32FC3), Status::Read, ""},
        DecodeCase{"GreyFloatingPointTiff", Fixture::Bytes, FloatingPointTiff(CV_32FC1), Status::Unreadable,
            "not supported: floating-point TIFF"},
        DecodeCase{"AnimatedWebp", Fixture::Bytes, AnimatedWebp(), Status::Unreadable, "not supported: animated WebP"},
        DecodeCase{"Fifo", Fixture::Fifo, {}, Status::Unreadable, "not a regular file"},
        DecodeCase{"Directory", Fixture::Directory, {}, Status::Unreadable, "is a folder"},
        DecodeCase{"Missing", Fixture::Missing, {}, Status::Missing, "no such file"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(DecodeImageFile, DeviceFilesAreRefusedBeforeAnythingIsRead)
{
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        const ImageFileRead read = DecodeImageFile(device, TestPixelLimit);
        EXPECT_EQ(read.status, Status::Unreadable) << device;
        EXPECT_EQ(read.cause, "not a regular file") << device;
    }
}

// The photo comes in the textures' byte order, which the controls' bitmaps take without a copy.
TEST(DecodeImageFile, GivesRedGreenBlueOpaquePixels)
{
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.filePath(QStringLiteral("photo.png"))).toStdString();
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(3, 4, CV_8UC3, cv::Scalar(10, 20, 30)))); // B, G, R
    const ImageFileRead read = DecodeImageFile(path, TestPixelLimit);
    ASSERT_EQ(read.status, Status::Read);
    ASSERT_EQ(read.image.type(), CV_8UC4);
    EXPECT_EQ(read.image.at<cv::Vec4b>(2, 3), cv::Vec4b(30, 20, 10, 255));
}

// JPEG and PNG photos have decoders of our own; other types need OpenCV's codec module, and
// without it they are refused with a cause that names it.
TEST(DecodeImageFile, OnlyTypesOtherThanJpegAndPngNeedTheCodecModule)
{
    QTemporaryDir folder;
    const cv::Mat pixels(3, 4, CV_8UC3, cv::Scalar(10, 20, 30));
    const auto path = [&](const char* name) { return QFile::encodeName(folder.filePath(name)).toStdString(); };
    for (const char* name : {"photo.bmp", "photo.png", "photo.jpg"})
        ASSERT_TRUE(cv::imwrite(path(name), pixels));
    gpu::InjectFault("OpenCvCodecs::Load", E_FAIL, 3);
    const ImageFileRead bmpRead = DecodeImageFile(path("photo.bmp"), TestPixelLimit);
    const ImageFileRead pngRead = DecodeImageFile(path("photo.png"), TestPixelLimit);
    const ImageFileRead jpegRead = DecodeImageFile(path("photo.jpg"), TestPixelLimit);
    gpu::ClearFaults();
    EXPECT_EQ(bmpRead.status, Status::Unreadable);
    EXPECT_EQ(bmpRead.cause, "cannot be decoded: fotoweld-opencv-codecs.so could not be loaded");
    EXPECT_EQ(pngRead.status, Status::Read);
    EXPECT_EQ(pngRead.image.at<cv::Vec4b>(2, 3), cv::Vec4b(30, 20, 10, 255));
    EXPECT_EQ(jpegRead.status, Status::Read);
    EXPECT_EQ(jpegRead.image.size(), cv::Size(4, 3));
}

// Two photos decode at once, on threads of their own: what one holds is not there for the other.
TEST(DecodeImageFile, CountsEveryPhotoBeingDecodedAgainstOneLimit)
{
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.filePath(QStringLiteral("photo.png"))).toStdString();
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(500, 1000, CV_8UC3, cv::Scalar(10, 20, 30))));
    {
        const DecodingPixels other(600'000, TestPixelLimit);
        ASSERT_TRUE(other.Granted());
        const ImageFileRead read = DecodeImageFile(path, TestPixelLimit);
        EXPECT_EQ(read.status, Status::Unreadable);
        EXPECT_TRUE(read.cause.endsWith("beside the 0.6 megapixels of another photo being read")) << read.cause.toStdString();
        EXPECT_TRUE(read.image.empty());
    }
    EXPECT_EQ(DecodeImageFile(path, TestPixelLimit).status, Status::Read);
}

TEST(ImagePixelLimit, LeavesRoomForAPhotoOnThisMachine)
{
    // Not a bound on the machine: a sanity check that the limit is read from memory at all.
    EXPECT_GT(ImagePixelLimit(), 24'000'000u / 4);
}


// libtiff writes a TIFF's first directory after the pixels: the header of a large TIFF lies far
// beyond the bytes read first (here behind a hole of 17 MiB, more than those reads grow to).
// It is read where it lies, and bounds the decode as any header does.
class FarTiffDirectoryTest : public testing::Test {
protected:
    static constexpr std::size_t FarOffset = std::size_t{17} << 20;

    // A 16-bit TIFF of `photo` whose directory is moved to FarOffset, claiming `width` x `height`.
    std::string Write(const cv::Mat& photo, std::uint32_t width, std::uint32_t height)
    {
        Bytes bytes;
        EXPECT_TRUE(cv::imencode(".tiff", photo, bytes));
        const std::size_t directory = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::size_t(bytes[7]) << 24;
        const std::size_t entries = bytes[directory] | bytes[directory + 1] << 8;
        Bytes moved(bytes.begin() + std::ptrdiff_t(directory), bytes.begin() + std::ptrdiff_t(directory + 2 + 12 * entries));
        moved.insert(moved.end(), 4, 0); // no next directory
        for (std::size_t at = 2; at < 2 + 12 * entries; at += 12) {
            const int tag = moved[at] | moved[at + 1] << 8;
            const int valueBytes = moved[at + 2] == 3 ? 2 : 4; // SHORT or LONG
            if (tag == 256 || tag == 257)
                PutLittle(moved, at + 8, tag == 256 ? width : height, valueBytes);
        }
        PutLittle(bytes, 4, std::uint32_t(FarOffset), 4);
        QFile file(folder.filePath(QStringLiteral("far.tif")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        EXPECT_TRUE(file.seek(qint64(FarOffset)));
        file.write(reinterpret_cast<const char*>(moved.data()), qint64(moved.size()));
        return QFile::encodeName(file.fileName()).toStdString();
    }

    QTemporaryDir folder;
};

TEST_F(FarTiffDirectoryTest, IsReadWhereItLiesAndBoundsTheDecode)
{
    cv::Mat photo(6, 8, CV_16UC3);
    cv::randu(photo, 0, 65536);
    const ImageFileRead read = DecodeImageFile(Write(photo, 8, 6), TestPixelLimit, PhotoDepth::AsStored);
    ASSERT_EQ(read.status, Status::Read) << read.cause.toStdString();
    EXPECT_EQ(cv::norm(read.image, photo, cv::NORM_INF), 0);

    const ImageFileRead claiming = DecodeImageFile(Write(photo, 3000, 2000), TestPixelLimit, PhotoDepth::AsStored);
    EXPECT_EQ(claiming.status, Status::Unreadable);
    EXPECT_TRUE(claiming.cause.contains(QStringLiteral("3000 x 2000 pixels"))) << claiming.cause.toStdString();
}

} // namespace
