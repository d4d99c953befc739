// OpenRaster results: the zip GIMP and Krita take for a layered file, its layers read back
// pixel for pixel, and the encoder's refusals.

#include "platform/gpu/imaging/ImagingOraWriter.h"
#include "tests/platform/gpu/ImagingFactoryFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ZipEntries.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using testsupport::FindZipEntry;
using testsupport::ZipEntry;

constexpr int Width = 40;
constexpr int Height = 30;

// The uchar casts wrap instead of clamping: with seed 90 the first channel at x = 39 is 285,
// stored as 29. The sharp jumps do no harm because the layers are compared after lossless PNG
// coding, and different seeds make a swapped layer show up.
cv::Mat Gradient(int seed)
{
    cv::Mat image(Height, Width, CV_8UC3);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(seed + 5 * x), uchar(7 * y), uchar(seed * 3 + x + y));
    }
    return image;
}

// IMREAD_UNCHANGED keeps the alpha channel and the 16-bit depth. With the default flags each
// picture would come back as 8-bit BGR and the type checks of the tests would mean nothing.
cv::Mat Decoded(const ZipEntry* entry)
{
    const std::vector<uchar> bytes(entry->bytes.begin(), entry->bytes.end());
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

class OpenRasterTest : public ImagingFactoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since Save needs the factory it creates.
        ImagingFactoryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // A filled disc with blurred edges gives an alpha of 0, 255 and values in between, so a
        // mask reduced to on and off would not pass the comparison.
        cv::circle(alpha, {20, 15}, 9, cv::Scalar(255), cv::FILLED);
        cv::GaussianBlur(alpha, alpha, {5, 5}, 0);
    }

    // The calls of the result export, with the layers given after the encoder's Initialize.
    HRESULT Save(const QString& name, const gpu::OpenRasterLayers* layers, GUID container = GUID_ContainerFormatOpenRaster)
    {
        // Each step runs only if the one before succeeded, so the result is the code of the first
        // refusal and nothing after it is called. The sequence is the one WIC asks for: stream,
        // encoder, frame, pixels, then the two commits.
        gpu::ComPtr<IWICBitmapEncoder> encoder;
        gpu::ComPtr<IWICStream> stream;
        gpu::ComPtr<IWICBitmapFrameEncode> frame;
        HRESULT hr = factory->CreateEncoder(container, nullptr, &encoder);
        if (SUCCEEDED(hr))
            hr = factory->CreateStream(&stream);
        if (SUCCEEDED(hr))
            hr = stream->InitializeFromFilename(folder.filePath(name).toStdWString().c_str(), GENERIC_WRITE);
        if (SUCCEEDED(hr))
            hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
        // A null pointer leaves this call out, which is how a test reaches an OpenRaster encoder
        // that never got its layers.
        if (SUCCEEDED(hr) && layers)
            hr = encoder->SetLayers(*layers);
        if (SUCCEEDED(hr))
            hr = encoder->CreateNewFrame(&frame, nullptr);
        if (SUCCEEDED(hr))
            hr = frame->Initialize(nullptr);
        if (SUCCEEDED(hr))
            hr = frame->SetSize(Width, Height);
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppRGB;
        if (SUCCEEDED(hr))
            hr = frame->SetPixelFormat(&format);
        // The stride is 40 * 3 = 120 bytes and the buffer 40 * 30 * 3 = 3600 bytes; the size holds
        // because `merged` is one continuous block without row padding.
        if (SUCCEEDED(hr))
            hr = frame->WritePixels(Height, UINT(merged.step[0]), UINT(merged.total() * 3), merged.data);
        if (SUCCEEDED(hr))
            hr = frame->Commit();
        // The frame has to be committed before its encoder.
        if (SUCCEEDED(hr))
            hr = encoder->Commit();
        return hr;
    }

    // The file the writer makes of `merged` and `layers` under `name`, read back as its zip entries.
    std::vector<ZipEntry> WriteAndRead(const QString& name, const cv::Mat& image, const gpu::OpenRasterLayers& layers)
    {
        // Goes straight to the writer without the encoder, so a test can use other sizes and
        // depths than the 40 x 30, 24-bit frame that Save is tied to.
        const QString path = folder.filePath(name);
        FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded
        // here instead, and the callers stop on HasFailure before they look at the entries.
        EXPECT_NE(file, nullptr);
        if (!file)
            return {};
        const bool written = gpu::WriteOpenRaster(file, image, layers);
        // Closed before the file is read back, as bytes still in the stdio buffer would be absent
        // from it.
        std::fclose(file);
        EXPECT_TRUE(written);
        return testsupport::ReadZipEntries(ReadFileBytes(path));
    }

    QTemporaryDir folder;
    const cv::Mat primary = Gradient(10);
    const cv::Mat secondary = Gradient(90);
    // Not const like its neighbours, because SetUp draws the disc into it.
    cv::Mat alpha = cv::Mat::zeros(Height, Width, CV_8UC1);
    const cv::Mat merged = Gradient(50);
};

TEST_F(OpenRasterTest, ZipHoldsTheStoredMimeTypeFirstThenTheStackAndEveryLayersPixels)
{
    // The session holds its photos as R, G, B, A; the layers take either layout.
    cv::Mat primaryRgba;
    cv::cvtColor(primary, primaryRgba, cv::COLOR_BGR2RGBA);
    const gpu::OpenRasterLayers layers{primaryRgba, secondary, alpha};
    ASSERT_EQ(Save("result.ora", &layers), S_OK);
    const QByteArray file = ReadFileBytes(folder.filePath("result.ora"));

    // The magic readers look for: the first local header names "mimetype", stored, with the
    // type right after the name.
    EXPECT_EQ(file.mid(0, 4), QByteArray("PK\x03\x04", 4));
    // A zip local header has 30 fixed bytes, followed by the name. "mimetype" takes 8, so with no
    // extra field the content starts at 38 and runs for the 16 characters of the type.
    EXPECT_EQ(file.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(file.mid(38, 16), QByteArray("image/openraster"));
    const std::vector<ZipEntry> entries = testsupport::ReadZipEntries(file);
    // The mimetype, the stack, two layers, the merged image and the thumbnail.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].localOffset, 0u);
    for (const ZipEntry& entry : entries) {
        // Method 0 means stored: no entry is deflated, the PNG files included.
        EXPECT_EQ(entry.method, 0) << entry.name;
        EXPECT_TRUE(entry.crcMatches) << entry.name;
    }

    const ZipEntry* stack = FindZipEntry(entries, "stack.xml");
    ASSERT_NE(stack, nullptr);
    const QByteArray xml = stack->bytes;
    EXPECT_TRUE(xml.contains("w=\"40\" h=\"30\""));
    // The stack lists its layers from the top: the secondary above the primary.
    const qsizetype secondaryAt = xml.indexOf("src=\"data/secondary.png\"");
    const qsizetype primaryAt = xml.indexOf("src=\"data/primary.png\"");
    ASSERT_GT(secondaryAt, 0);
    // The assertion above has ruled out -1 for the secondary, so a missing primary, which gives
    // -1, fails here as well.
    EXPECT_GT(primaryAt, secondaryAt);

    const cv::Mat bottom = Decoded(FindZipEntry(entries, "data/primary.png"));
    ASSERT_EQ(bottom.type(), CV_8UC3);
    // NORM_INF is the largest difference of a single channel value, so 0 means identical pixels.
    // The type is asserted beforehand because cv::norm throws on arrays that do not match.
    EXPECT_EQ(cv::norm(bottom, primary, cv::NORM_INF), 0);
    const cv::Mat top = Decoded(FindZipEntry(entries, "data/secondary.png"));
    ASSERT_EQ(top.type(), CV_8UC4);
    cv::Mat topColour;
    cv::Mat topAlpha;
    // Colour and alpha are compared apart. The colour must match even where alpha is 0, so a layer
    // with premultiplied or cleared pixels would fail.
    cv::cvtColor(top, topColour, cv::COLOR_BGRA2BGR);
    cv::extractChannel(top, topAlpha, 3);
    EXPECT_EQ(cv::norm(topColour, secondary, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(topAlpha, alpha, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(Decoded(FindZipEntry(entries, "mergedimage.png")), merged, cv::NORM_INF), 0);
    const cv::Mat thumbnail = Decoded(FindZipEntry(entries, "Thumbnails/thumbnail.png"));
    EXPECT_EQ(thumbnail.size(), cv::Size(Width, Height)) << "a small image is its own thumbnail";
}

TEST_F(OpenRasterTest, ThumbnailFitsTheLargestSideTheFormatAllows)
{
    const cv::Size large(600, 150);
    cv::Mat wide(large, CV_8UC3, cv::Scalar(1, 2, 3));
    const gpu::OpenRasterLayers layers{wide, wide, cv::Mat(large, CV_8UC1, cv::Scalar(255))};
    const std::vector<ZipEntry> entries = WriteAndRead("wide.ora", wide, layers);
    ASSERT_FALSE(HasFailure());
    // The longer side goes from 600 to 256 and the shorter follows in proportion: 150 * 256 / 600
    // = 64.
    EXPECT_EQ(Decoded(FindZipEntry(entries, "Thumbnails/thumbnail.png")).size(), cv::Size(256, 64));
}

TEST_F(OpenRasterTest, SixteenBitPhotosGiveSixteenBitLayers)
{
    cv::Mat deepPrimary;
    cv::Mat deepSecondary;
    // 257 is 65535 / 255, so the 8-bit range maps exactly onto the 16-bit one: 255 becomes 65535
    // and 90 becomes 23130.
    primary.convertTo(deepPrimary, CV_16U, 257);
    secondary.convertTo(deepSecondary, CV_16U, 257);
    // After the scaling alone both bytes of a value are equal, and a detour through 8 bits could
    // be undone without a trace. The offsets break that pattern, so any such loss shows in the
    // comparison.
    deepPrimary += cv::Scalar(3, 100, 200); // detail in the low bytes
    const cv::Mat deepMerged = deepPrimary.clone();
    const std::vector<ZipEntry> entries = WriteAndRead("deep.ora", deepMerged, {deepPrimary, deepSecondary, alpha});
    ASSERT_FALSE(HasFailure());

    const cv::Mat bottom = Decoded(FindZipEntry(entries, "data/primary.png"));
    ASSERT_EQ(bottom.type(), CV_16UC3);
    EXPECT_EQ(cv::norm(bottom, deepPrimary, cv::NORM_INF), 0);
    const cv::Mat top = Decoded(FindZipEntry(entries, "data/secondary.png"));
    ASSERT_EQ(top.type(), CV_16UC4);
    cv::Mat topAlpha;
    cv::extractChannel(top, topAlpha, 3);
    cv::Mat wideAlpha;
    // The alpha handed in has 8 bits while the layer has 16, so the expected values are widened by
    // the same factor as the photos.
    alpha.convertTo(wideAlpha, CV_16U, 257);
    EXPECT_EQ(cv::norm(topAlpha, wideAlpha, cv::NORM_INF), 0);
    // The thumbnail stays at 8 bits even when the layers have 16.
    EXPECT_EQ(Decoded(FindZipEntry(entries, "Thumbnails/thumbnail.png")).type(), CV_8UC3);
}

TEST_F(OpenRasterTest, WithoutLayersNothingIsWrittenAndOtherContainersTakeNone)
{
    EXPECT_EQ(Save("result.ora", nullptr), WINCODEC_ERR_WRONGSTATE);
    // Hidden files are listed too, so a temporary file left behind under a dotted name would also
    // count.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const gpu::OpenRasterLayers layers{primary, secondary, alpha};
    EXPECT_EQ(Save("result.png", &layers, GUID_ContainerFormatPng), WINCODEC_ERR_UNSUPPORTEDOPERATION);
    // One row more than the photos, 31 against 30. The test asks only for some failure, not for a
    // particular code.
    const gpu::OpenRasterLayers mismatched{primary, secondary, cv::Mat(Height + 1, Width, CV_8UC1)};
    EXPECT_NE(Save("other.ora", &mismatched), S_OK);
    // Covers the refused PNG as well as the mismatched layers, as both saves went to this folder.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
