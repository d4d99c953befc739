/*
 * Converts small OpenCV images into WIC bitmaps through CGlobal::DecodeRGBAFromOpenCV and compares
 * the bytes, the sharing of pixels and the error lines. The fixture initialises CGlobal before
 * each of its tests and owns the one bitmap a test makes; BitmapBytes reads it back without row
 * padding for comparison. Refusals are provoked by a fault injected after that set-up or by an
 * image of the wrong layout. The last test stands apart from the fixture, since its fault has to
 * be in place before CGlobal::Initialise runs.
 */
#include "graphics/Global.h"
#include "graphics/PixelMatAllocator.h"
#include "platform/gpu/com/FaultInjection.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <ostream>
#include <vector>

namespace {

class DecodeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CGlobal::Initialise()); }
    void TearDown() override
    {
        // Null after a refusal that made no bitmap. A bitmap that exists is released while CGlobal
        // is still initialised.
        if (bitmap)
            bitmap->Release();
        CGlobal::Uninitialise();
        // An injected fault that no call used up would otherwise fail a later test.
        gpu::ClearFaults();
    }

    // The bitmap's bytes, row after row, without padding.
    std::vector<uint8_t> BitmapBytes() const
    {
        UINT width = 0;
        UINT height = 0;
        bitmap->GetSize(&width, &height);
        gpu::ComPtr<IWICBitmapLock> lock;
        // The null rectangle locks the whole bitmap. ASSERT_EQ cannot stand here, because it
        // returns without a value and this method returns one.
        EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK);
        UINT stride = 0;
        UINT size = 0;
        BYTE* data = nullptr;
        lock->GetStride(&stride);
        lock->GetDataPointer(&size, &data);
        std::vector<uint8_t> bytes;
        // Rows start stride bytes apart, but only width * 4 bytes of each are pixels, so any
        // padding after them is skipped.
        for (UINT y = 0; y < height; ++y)
            bytes.insert(bytes.end(), data + y * stride, data + y * stride + width * 4);
        return bytes;
    }

    // Owned by the fixture: a test passes its address to the decoder once, and TearDown releases
    // what was stored.
    IWICBitmap* bitmap = nullptr;
};

struct ConversionCase {
    const char* name;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
    cv::Mat image;
    // The expected bitmap, four bytes a pixel and rows joined without padding, as BitmapBytes
    // returns it.
    std::vector<uint8_t> bytes;
};

class DecodeConversionTest : public DecodeTest, public testing::WithParamInterface<ConversionCase> {};

TEST_P(DecodeConversionTest, BytesAreRedGreenBlueOpaque)
{
    const cv::Mat& image = GetParam().image;
    ASSERT_TRUE(CGlobal::DecodeRGBAFromOpenCV(image, &bitmap));

    UINT width = 0;
    UINT height = 0;
    bitmap->GetSize(&width, &height);
    EXPECT_EQ(width, UINT(image.cols));
    EXPECT_EQ(height, UINT(image.rows));
    WICPixelFormatGUID format{};
    bitmap->GetPixelFormat(&format);
    // The format's name puts blue first, while the bytes compared next have red first; the test
    // holds the decoder to both.
    EXPECT_TRUE(format == GUID_WICPixelFormat32bppPBGRA);
    EXPECT_EQ(BitmapBytes(), GetParam().bytes);
}

// The middle 2 x 2 pixels of a 1-channel 3 x 4 image: its rows lie four bytes apart.
cv::Mat GreyRegion()
{
    // The region returned keeps the pixels alive through OpenCV's reference count after this local
    // header is gone. It starts at the 6, so its rows are 6, 7 and 10, 11.
    const cv::Mat whole = (cv::Mat_<uchar>(3, 4) << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    return whole(cv::Rect(1, 1, 2, 2));
}

// The 16-bit case sits on both sides of the rounding points: 128 / 257 is just under 0.5 and gives
// 0, 129 gives 1, 65406 gives 254 and 65408 gives 255. Stored blue first, the pixel 25828, 129,
// 128 comes out as 0, 1, 100, 255.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DecodeConversionTest,
    testing::Values(
        ConversionCase{"BlueGreenRed", (cv::Mat_<cv::Vec3b>(1, 2) << cv::Vec3b(10, 20, 30), cv::Vec3b(40, 50, 60)),
                       {30, 20, 10, 255, 60, 50, 40, 255}},
        ConversionCase{"RedGreenBlueAlpha",
                       (cv::Mat_<cv::Vec4b>(1, 2) << cv::Vec4b(30, 20, 10, 255), cv::Vec4b(60, 50, 40, 255)),
                       {30, 20, 10, 255, 60, 50, 40, 255}},
        ConversionCase{"Grey", (cv::Mat_<uchar>(1, 3) << 0, 7, 255), {0, 0, 0, 255, 7, 7, 7, 255, 255, 255, 255, 255}},
        ConversionCase{"GreyRegion", GreyRegion(),
                       {6, 6, 6, 255, 7, 7, 7, 255, 10, 10, 10, 255, 11, 11, 11, 255}},
        // Shown at 8 bits, each sample to the nearest level: 100 * 257 + 128 is below 100.5.
        ConversionCase{"SixteenBitBlueGreenRed",
                       (cv::Mat_<cv::Vec3w>(1, 2) << cv::Vec3w(25828, 129, 128), cv::Vec3w(65408, 65406, 25829)),
                       {0, 1, 100, 255, 101, 254, 255, 255}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// A photo the size of an image (from the pixel allocator, as the application's are) lends its
// bytes to the bitmap instead of a copy; a write to the bitmap copies them first, so the
// photo never changes through it.
TEST_F(DecodeTest, ImageSizedPhotoSharesItsPixelsUntilTheBitmapIsWritten)
{
    // Declared before the photo, so it is destroyed after the photo that uses it.
    CPixelMatAllocator allocator;
    cv::Mat photo;
    photo.allocator = &allocator;
    photo.create(1100, 1000, CV_8UC4);
    cv::randu(photo, cv::Scalar::all(0), cv::Scalar::all(256));
    const cv::Mat before = photo.clone();
    ASSERT_TRUE(CGlobal::DecodeRGBAFromOpenCV(photo, &bitmap));

    const WICRect whole{0, 0, photo.cols, photo.rows};
    UINT size = 0;
    BYTE* data = nullptr;
    {
        gpu::ComPtr<IWICBitmapLock> lock;
        ASSERT_EQ(bitmap->Lock(&whole, WICBitmapLockRead, &lock), S_OK);
        lock->GetDataPointer(&size, &data);
        // Equal addresses prove that nothing was copied. The read lock ends with this block, as
        // WIC grants no write lock while another lock is held.
        EXPECT_EQ(data, photo.data);
    }
    {
        gpu::ComPtr<IWICBitmapLock> lock;
        ASSERT_EQ(bitmap->Lock(&whole, WICBitmapLockWrite, &lock), S_OK);
        lock->GetDataPointer(&size, &data);
        // Stops the test before the write below if the bitmap still points into the photo.
        ASSERT_NE(data, photo.data);
        // Inverting the byte changes it whatever random value it holds.
        data[0] = uint8_t(~data[0]);
    }
    EXPECT_EQ(cv::norm(photo, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(BitmapBytes()[0], uint8_t(~before.data[0]));
}

// A region's rows lie a whole row of the larger image apart.
TEST_F(DecodeTest, RegionOfALargerImageConvertsOnlyTheRegion)
{
    cv::Mat whole(4, 5, CV_8UC3);
    for (int y = 0; y < whole.rows; ++y)
        for (int x = 0; x < whole.cols; ++x)
            whole.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(10 * x + y), uchar(100 + y), uchar(200 + x));
    // Columns 1 to 3 of rows 2 and 3. Its first pixel is stored as 12, 102, 201 and expected as
    // 201, 102, 12, 255.
    const cv::Mat region = whole(cv::Rect(1, 2, 3, 2));
    ASSERT_TRUE(CGlobal::DecodeRGBAFromOpenCV(region, &bitmap));

    std::vector<uint8_t> expected;
    for (int y = 2; y < 4; ++y)
        for (int x = 1; x < 4; ++x)
            expected.insert(expected.end(), {uchar(200 + x), uchar(100 + y), uchar(10 * x + y), 255});
    EXPECT_EQ(BitmapBytes(), expected);
}

struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    const char* faultyOperation; // or null
    cv::Mat image;
    std::string line;
    // Whether the caller is left holding a bitmap although the call returned false: a failed lock
    // comes after the bitmap was made, and TearDown then releases it.
    bool bitmapMade;
};

class DecodeRefusalTest : public DecodeTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DecodeRefusalTest, LogsAndReturnsFalse)
{
    // SetUp has already initialised CGlobal, so the fault meets the conversion and not the
    // initialisation.
    if (GetParam().faultyOperation)
        gpu::InjectFault(GetParam().faultyOperation, E_OUTOFMEMORY);
    LogCapture log;
    EXPECT_FALSE(CGlobal::DecodeRGBAFromOpenCV(GetParam().image, &bitmap));
    const std::vector<LogCapture::Entry> expected{{LogError, GetParam().line}};
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(bitmap != nullptr, GetParam().bitmapMade);
}

const std::string OutOfMemory = " - (0x8007000E) : Not enough memory resources are available to complete this operation.\r\n";
// Also for 8-bit 1-channel images, which are taken.
const std::string InvalidImage =
    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, image is empty or not 8-bit with 3 channels";

// The two injected faults use an image of an accepted type, so nothing but the fault can refuse
// it. The other cases inject nothing and end before a bitmap is made.
INSTANTIATE_TEST_SUITE_P(
    Failures, DecodeRefusalTest,
    testing::Values(
        RefusalCase{"CreateBitmap", "IWICImagingFactory::CreateBitmap", cv::Mat(2, 2, CV_8UC3),
                    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to create bitmap" + OutOfMemory,
                    false},
        RefusalCase{"Lock", "IWICBitmap::Lock", cv::Mat(2, 2, CV_8UC3),
                    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to lock bitmap bits" + OutOfMemory,
                    true},
        RefusalCase{"TwoChannels", nullptr, cv::Mat(2, 2, CV_8UC2), InvalidImage, false},
        RefusalCase{"SixteenBitsFourChannels", nullptr, cv::Mat(2, 2, CV_16UC4), InvalidImage, false},
        RefusalCase{"SixteenBitsOneChannel", nullptr, cv::Mat(2, 2, CV_16UC1), InvalidImage, false},
        RefusalCase{"Empty", nullptr, cv::Mat(0, 0, CV_8UC3), InvalidImage, false},
        RefusalCase{"EmptyOneChannel", nullptr, cv::Mat(0, 0, CV_8UC1), InvalidImage, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(DecodeWithoutFactoryTest, NoBitmapIsMade)
{
    // Initialise still succeeds without the WIC factory. The log capture starts after it, so the
    // error line it writes is not among those compared.
    gpu::InjectFault("CoCreateInstance", E_OUTOFMEMORY);
    ASSERT_TRUE(CGlobal::Initialise());
    LogCapture log;
    IWICBitmap* bitmap = nullptr;
    EXPECT_FALSE(CGlobal::DecodeRGBAFromOpenCV(cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3)), &bitmap));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, GetWICFactory() returned NULL"});
    CGlobal::Uninitialise();
    gpu::ClearFaults();
}

} // namespace
