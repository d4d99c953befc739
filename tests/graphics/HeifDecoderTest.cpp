// HEIC and AVIF photos: the header's size is read before anything is decoded, and the photo
// comes out as a viewer shows it, turned and mirrored as its file says.

#include "graphics/ImageFile.h"
#include "graphics/ImageHeader.h"
#include "tests/support/HeifFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HeifBlockSize;

// Pixel limit for the cases: 1 megapixel, whatever the machine has.
constexpr std::uint64_t TestPixelLimit = 1'000'000;
// Lossy coding moves a flat block's centre by a few levels.
constexpr double BlockCentreTolerance = 12;

std::span<const std::uint8_t> View(const Bytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

class HeifFileTest : public testing::Test {
protected:
    std::string Write(const Bytes& bytes, const char* name = "photo.heic") const
    {
        const QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return QFile::encodeName(path).toStdString();
    }

    QTemporaryDir folder;
};

struct OrientedCase {
    const char* name;
    friend void PrintTo(const OrientedCase& c, std::ostream* os) { *os << c.name; }
    heif_compression_format compression;
    heif_orientation orientation;
    int rotation; // cv::RotateFlags, or -1 for none
    bool mirrored; // flipped left to right after the rotation
};

class HeifOrientationTest : public HeifFileTest, public testing::WithParamInterface<OrientedCase> {
protected:
    static cv::Mat Shown(const cv::Mat& stored)
    {
        cv::Mat shown = stored.clone();
        if (GetParam().rotation >= 0)
            cv::rotate(stored, shown, GetParam().rotation);
        if (GetParam().mirrored)
            cv::flip(shown, shown, 1);
        return shown;
    }
};

TEST_P(HeifOrientationTest, DecodesThePrimaryImageAsShownAfterItsHeaderSize)
{
    const cv::Mat stored = testsupport::HeifTestBlocks();
    const Bytes file = testsupport::EncodeHeif(stored, GetParam().compression, GetParam().orientation);
    const cv::Mat expected = Shown(stored);

    // The sides before or after the turn, as the writer put them.
    const std::optional<ImageHeaderSize> size = ReadImageHeaderSize(View(file));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(std::minmax(size->width, size->height), std::minmax<std::uint64_t>(expected.cols, expected.rows));

    const ImageFileRead read = DecodeImageFile(Write(file), TestPixelLimit);
    ASSERT_EQ(read.status, ImageFileRead::Status::Read) << read.cause.toStdString();
    ASSERT_EQ(read.image.type(), CV_8UC4);
    ASSERT_EQ(read.image.size(), expected.size());
    for (int y = HeifBlockSize / 2; y < expected.rows; y += HeifBlockSize) {
        for (int x = HeifBlockSize / 2; x < expected.cols; x += HeifBlockSize) {
            const cv::Vec4b rgba = read.image.at<cv::Vec4b>(y, x);
            const cv::Vec3b bgr = expected.at<cv::Vec3b>(y, x);
            EXPECT_LE(cv::norm(cv::Vec3b(rgba[2], rgba[1], rgba[0]), bgr, cv::NORM_INF), BlockCentreTolerance)
                << x << ", " << y;
            EXPECT_EQ(rgba[3], 255);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HeifOrientationTest,
    testing::Values(OrientedCase{"Heic", heif_compression_HEVC, heif_orientation_normal, -1, false},
        OrientedCase{"HeicTurnedClockwise", heif_compression_HEVC, heif_orientation_rotate_90_cw,
            cv::ROTATE_90_CLOCKWISE, false},
        OrientedCase{"HeicMirrored", heif_compression_HEVC, heif_orientation_flip_horizontally, -1, true},
        OrientedCase{"Avif", heif_compression_AV1, heif_orientation_normal, -1, false},
        OrientedCase{"AvifTurnedAnticlockwise", heif_compression_AV1, heif_orientation_rotate_270_cw,
            cv::ROTATE_90_COUNTERCLOCKWISE, false},
        OrientedCase{"AvifTurnedHalfway", heif_compression_AV1, heif_orientation_rotate_180, cv::ROTATE_180,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sides of every spatial extents property (the primary image's and its tile's),
// rewritten: a file of a few hundred bytes that asks the decoder for gigabytes.
Bytes ClaimingSize(std::uint32_t width, std::uint32_t height)
{
    Bytes file = testsupport::EncodeHeif(testsupport::HeifTestBlocks(), heif_compression_HEVC);
    const std::string type = "ispe";
    for (auto ispe = std::search(file.begin(), file.end(), type.begin(), type.end()); ispe != file.end();
         ispe = std::search(ispe + 1, file.end(), type.begin(), type.end())) {
        // The type, the version and flags, then width and height, big-endian.
        auto at = ispe + 8;
        for (const std::uint32_t side : {width, height}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                *at++ = std::uint8_t(side >> shift);
        }
    }
    return file;
}

TEST_F(HeifFileTest, SizeTheHeaderClaimsIsRefusedBeforeDecoding)
{
    for (const auto& [width, height, cause] : {std::tuple{60000u, 60000u, "largest side of 16384 pixels"},
             std::tuple{2000u, 1000u, "more than the 1.0 megapixels"}}) {
        const auto start = std::chrono::steady_clock::now();
        const ImageFileRead read = DecodeImageFile(Write(ClaimingSize(width, height)), TestPixelLimit);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(read.status, ImageFileRead::Status::Unreadable);
        EXPECT_TRUE(read.cause.contains(QString::fromUtf8(cause))) << read.cause.toStdString();
    }
}

// A grid of tiles states the size it assembles apart from its primary image's size, which
// the memory was granted for: a grid that assembles more is refused, not decoded.
TEST_F(HeifFileTest, GridAssemblingMoreThanItsStatedSizeIsRefused)
{
    Bytes file = testsupport::EncodeHeif(testsupport::HeifTestBlocks(), heif_compression_HEVC);
    const std::string type = "idat";
    const auto idat = std::search(file.begin(), file.end(), type.begin(), type.end());
    ASSERT_NE(idat, file.end()) << "libheif writes the image as a grid of one tile";
    // The type, version, flags, rows - 1, columns - 1, then the output's width and height.
    auto at = idat + 8;
    for (const std::uint16_t side : {std::uint16_t(64 * 4), std::uint16_t(48 * 4)}) {
        *at++ = std::uint8_t(side >> 8);
        *at++ = std::uint8_t(side);
    }
    const ImageFileRead read = DecodeImageFile(Write(file), TestPixelLimit);
    EXPECT_EQ(read.status, ImageFileRead::Status::Unreadable);
    EXPECT_TRUE(read.image.empty());
}

// Every prefix of a file is safe to look at: a header cut short gives no size or a size, and a
// file cut short is refused, never a crash.
TEST_F(HeifFileTest, FileCutShortIsRefused)
{
    const Bytes whole = testsupport::EncodeHeif(testsupport::HeifTestBlocks(), heif_compression_HEVC);
    for (std::size_t length = 0; length < whole.size(); length += length < 512 ? 1 : 97)
        ReadImageHeaderSize(View(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length))));
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 4));
    const ImageFileRead read = DecodeImageFile(Write(cut), TestPixelLimit);
    EXPECT_EQ(read.status, ImageFileRead::Status::Unreadable);
    EXPECT_TRUE(read.image.empty());
}

} // namespace
