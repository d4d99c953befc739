// 16-bit photos decoded at their depth when asked for: every bit of a 16-bit PNG or TIFF
// reaches the pixels, and an 8-bit photo comes out as it always has.

#include "graphics/ImageFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

// The photo has 960 pixels, so even counted twice (1,920) it stays far below this limit, which
// therefore plays no part in the tests that use it.
constexpr std::uint64_t TestPixelLimit = 1'000'000;

// 16-bit B, G, R whose low bytes carry detail of their own.
cv::Mat SixteenBitPhoto()
{
    cv::Mat photo(24, 40, CV_16UC3);
    for (int y = 0; y < photo.rows; ++y) {
        // No channel wraps in 16 bits: at x = 39, y = 23 blue reaches 58,523 and green 62,217,
        // while red falls no lower than 59,103.
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3w>(y, x) = cv::Vec3w(ushort(x * 1500 + y), ushort(y * 2700 + x * 3), ushort(60000 - x * y));
    }
    return photo;
}

class SixteenBitDecodeTest : public testing::TestWithParam<const char*> {
protected:
    // The test parameter becomes the file extension, from which imwrite picks the encoder, so one
    // test body covers both formats.
    std::string Write(const cv::Mat& photo) const
    {
        const std::string path = QFile::encodeName(folder.filePath(QStringLiteral("photo.") + GetParam())).toStdString();
        EXPECT_TRUE(cv::imwrite(path, photo));
        return path;
    }

    QTemporaryDir folder;
};

TEST_P(SixteenBitDecodeTest, KeepsEveryBitWhenAskedAndEightOtherwise)
{
    const cv::Mat photo = SixteenBitPhoto();
    const std::string path = Write(photo);
    const ImageFileRead deep = DecodeImageFile(path, TestPixelLimit, PhotoDepth::AsStored);
    ASSERT_EQ(deep.status, ImageFileRead::Status::Read) << deep.cause.toStdString();
    ASSERT_EQ(deep.image.type(), CV_16UC3);
    // NORM_INF is the largest absolute difference in any channel, so 0 means that not a single low
    // bit was lost.
    EXPECT_EQ(cv::norm(deep.image, photo, cv::NORM_INF), 0);

    const ImageFileRead shallow = DecodeImageFile(path, TestPixelLimit);
    ASSERT_EQ(shallow.status, ImageFileRead::Status::Read);
    EXPECT_EQ(shallow.image.type(), CV_8UC4);
}

TEST_P(SixteenBitDecodeTest, EightBitPhotoStaysEightBits)
{
    cv::Mat photo;
    // Dividing by 257 maps the full range 0..65535 onto 0..255; 58,523 becomes 227.7 and is
    // rounded to 228.
    SixteenBitPhoto().convertTo(photo, CV_8U, 1.0 / 257);
    const std::string path = Write(photo);
    const ImageFileRead deep = DecodeImageFile(path, TestPixelLimit, PhotoDepth::AsStored);
    const ImageFileRead shallow = DecodeImageFile(path, TestPixelLimit);
    ASSERT_EQ(deep.status, ImageFileRead::Status::Read);
    ASSERT_EQ(deep.image.type(), CV_8UC4);
    // The reference is the default decode, not `photo`, which has three channels where the decoded
    // image has four.
    EXPECT_EQ(cv::norm(deep.image, shallow.image, cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, SixteenBitDecodeTest, testing::Values("png", "tif"),
    [](const auto& info) { return std::string(info.param); });

TEST(SixteenBitDecode, EveryPixelCountsTwiceAgainstTheLimit)
{
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.filePath(QStringLiteral("photo.png"))).toStdString();
    ASSERT_TRUE(cv::imwrite(path, SixteenBitPhoto()));
    const std::uint64_t pixels = 24 * 40;
    EXPECT_EQ(DecodeImageFile(path, pixels, PhotoDepth::EightBits).status, ImageFileRead::Status::Read);
    // At two per pixel the photo counts as 1,920 against a limit of 960; the next line raises the
    // limit to exactly 1,920, which is still accepted.
    EXPECT_EQ(DecodeImageFile(path, pixels, PhotoDepth::AsStored).status, ImageFileRead::Status::Unreadable);
    EXPECT_EQ(DecodeImageFile(path, 2 * pixels, PhotoDepth::AsStored).status, ImageFileRead::Status::Read);
}

} // namespace
