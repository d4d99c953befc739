#include "graphics/Global.h"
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
        if (bitmap)
            bitmap->Release();
        CGlobal::Uninitialise();
        gpu::ClearFaults();
    }

    // The bitmap's bytes, row after row, without padding.
    std::vector<uint8_t> BitmapBytes() const
    {
        UINT width = 0;
        UINT height = 0;
        bitmap->GetSize(&width, &height);
        gpu::ComPtr<IWICBitmapLock> lock;
        EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK);
        UINT stride = 0;
        UINT size = 0;
        BYTE* data = nullptr;
        lock->GetStride(&stride);
        lock->GetDataPointer(&size, &data);
        std::vector<uint8_t> bytes;
        for (UINT y = 0; y < height; ++y)
            bytes.insert(bytes.end(), data + y * stride, data + y * stride + width * 4);
        return bytes;
    }

    IWICBitmap* bitmap = nullptr;
};

TEST_F(DecodeTest, BytesAreRedGreenBlueOpaque)
{
    const cv::Mat image = (cv::Mat_<cv::Vec3b>(1, 2) << cv::Vec3b(10, 20, 30), cv::Vec3b(40, 50, 60));
    ASSERT_TRUE(CGlobal::DecodeRGBAFromOpenCV(image, &bitmap));

    UINT width = 0;
    UINT height = 0;
    bitmap->GetSize(&width, &height);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    WICPixelFormatGUID format{};
    bitmap->GetPixelFormat(&format);
    EXPECT_TRUE(format == GUID_WICPixelFormat32bppPBGRA);
    EXPECT_EQ(BitmapBytes(), (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
}

// A region's rows lie a whole row of the larger image apart.
TEST_F(DecodeTest, RegionOfALargerImageConvertsOnlyTheRegion)
{
    cv::Mat whole(4, 5, CV_8UC3);
    for (int y = 0; y < whole.rows; ++y)
        for (int x = 0; x < whole.cols; ++x)
            whole.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(10 * x + y), uchar(100 + y), uchar(200 + x));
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
    bool bitmapMade;
};

class DecodeRefusalTest : public DecodeTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DecodeRefusalTest, LogsAndReturnsFalse)
{
    if (GetParam().faultyOperation)
        gpu::InjectFault(GetParam().faultyOperation, E_OUTOFMEMORY);
    LogCapture log;
    EXPECT_FALSE(CGlobal::DecodeRGBAFromOpenCV(GetParam().image, &bitmap));
    const std::vector<LogCapture::Entry> expected{{LogError, GetParam().line}};
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(bitmap != nullptr, GetParam().bitmapMade);
}

const std::string OutOfMemory = " - (0x8007000E) : Not enough memory resources are available to complete this operation.\r\n";
const std::string NotThreeBytes =
    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, image is empty or not 8-bit with 3 channels";

INSTANTIATE_TEST_SUITE_P(
    Failures, DecodeRefusalTest,
    testing::Values(
        RefusalCase{"CreateBitmap", "IWICImagingFactory::CreateBitmap", cv::Mat(2, 2, CV_8UC3),
                    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to create bitmap" + OutOfMemory,
                    false},
        RefusalCase{"Lock", "IWICBitmap::Lock", cv::Mat(2, 2, CV_8UC3),
                    "CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to lock bitmap bits" + OutOfMemory,
                    true},
        RefusalCase{"OneChannel", nullptr, cv::Mat(2, 2, CV_8UC1), NotThreeBytes, false},
        RefusalCase{"FourChannels", nullptr, cv::Mat(2, 2, CV_8UC4), NotThreeBytes, false},
        RefusalCase{"SixteenBits", nullptr, cv::Mat(2, 2, CV_16UC3), NotThreeBytes, false},
        RefusalCase{"Empty", nullptr, cv::Mat(0, 0, CV_8UC3), NotThreeBytes, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(DecodeWithoutFactoryTest, NoBitmapIsMade)
{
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
