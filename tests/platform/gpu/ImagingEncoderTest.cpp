/*
 * Drives an imaging encoder through its COM interfaces into a temporary folder and decodes the
 * resulting files with OpenCV to compare pixels, file names, modes and error codes. A shared save
 * helper runs the chain of encoder, stream, frame, options, size, pixel format, rows, frame commit
 * and encoder commit, and hands back the first failing HRESULT, so a test can name the exact code
 * it expects. Tests that need a single step, such as a refused option or a short buffer, repeat
 * the chain by hand up to that step. The calls must keep this order: rows need a size and a
 * format, and the encoder can be committed only after its frame. Folder listings after a save show
 * whether a temporary file was left behind.
 */
#include "tests/platform/gpu/ImagingFactoryFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Edge of a colour block in pixels. It matches the 16 by 16 pixels that one JPEG MCU covers at
// 4:2:0, so blocks start on MCU borders and a centre lies 8 pixels inside its block.
constexpr int BlockSize = 16;

// Blocks of flat colour, large enough for JPEG's colour subsampling to keep their centres;
// no colour appears again with red and blue exchanged. The width makes rows of 150 bytes,
// which no 4-byte alignment covers, and cuts the last column of blocks short.
cv::Mat ColourBlocks()
{
    // 32 rows of 50 pixels: columns 0 to 2 of the blocks are 16 pixels wide, the fourth has just
    // the pixels 48 and 49.
    cv::Mat image(2 * BlockSize, 50, CV_8UC3);
    // Two rows of four colours, in OpenCV's blue, green, red order.
    const cv::Vec3b colours[] = {{30, 20, 10}, {0, 0, 255}, {255, 0, 0}, {40, 200, 90},
                                 {250, 250, 250}, {0, 128, 255}, {90, 10, 160}, {5, 5, 5}};
    // The integer divisions pick the block: pixel (y 20, x 35) gives 1 * 4 + 2 = 6. The highest
    // index is 31 / 16 * 4 + 49 / 16 = 7, the last colour.
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) = colours[(y / BlockSize) * 4 + x / BlockSize];
    return image;
}

// Largest difference of any channel between the centres of the blocks.
double LargestBlockDifference(const cv::Mat& a, const cv::Mat& b)
{
    // Samples start half a block in, at y 8 and 24 and x 8, 24 and 40 for the block image. The
    // next x would be 56, beyond the 50 columns, so the narrow last column is not compared. The
    // loops run over the size of `a`; `b` must be at least as large.
    double largest = 0;
    for (int y = BlockSize / 2; y < a.rows; y += BlockSize)
        for (int x = BlockSize / 2; x < a.cols; x += BlockSize)
            largest = std::max(largest, cv::norm(a.at<cv::Vec3b>(y, x), b.at<cv::Vec3b>(y, x), cv::NORM_INF));
    return largest;
}

// Filled by position in the tests, for example {container, 5} for five rows per call, so the order
// of the fields is part of its use.
struct SaveOptions {
    GUID container = GUID_ContainerFormatPng;
    // Rows per WritePixels call; 0: all rows in one call.
    int rowsPerCall = 0;
    // JPEG's frame options: written when `jpegQuality` (0 to 1) is not negative.
    float jpegQuality = -1;
    // Has an effect only together with a `jpegQuality` of 0 or more, because Save writes both
    // options or neither.
    BYTE jpegSubsampling = WICJpegYCrCbSubsampling420;
};

// Writes one named option and returns the bag's own verdict. The name is cast because the
// structure holds a non-const pointer; the remaining members are zeroed by the aggregate
// initialisation.
HRESULT WriteOption(IPropertyBag2* options, const wchar_t* name, VARIANT value)
{
    PROPBAG2 named{const_cast<LPOLESTR>(name)};
    return options->Write(1, &named, &value);
}

// The type tag must match the union member that is set, since a reader of a VARIANT picks the
// member by `vt`. A float owns no memory, so copies need no VariantClear.
VARIANT FloatValue(float value)
{
    VARIANT variant{};
    variant.vt = VT_R4;
    variant.fltVal = value;
    return variant;
}

// Like FloatValue, for options held as an unsigned byte.
VARIANT ByteValue(BYTE value)
{
    VARIANT variant{};
    variant.vt = VT_UI1;
    variant.bVal = value;
    return variant;
}

// A single-stream libjpeg encoding with the colour of every pixel (4:4:4), the reference for
// the writer's stripes.
std::vector<unsigned char> EncodeFullChromaJpeg(const cv::Mat& bgr, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no return codes are
    // checked below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output with malloc and enlarges it as needed; the
    // caller frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(bgr.cols);
    info.image_height = JDIMENSION(bgr.rows);
    info.input_components = 3;
    // Takes OpenCV's blue-first rows as they are. The colour space must be set before
    // jpeg_set_defaults, which derives the file's colour space from it.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The defaults sample luma at 2 by 2 against 1 by 1 for chroma, which is 4:2:0. With luma at 1
    // by 1 all three components have the same resolution. This has to follow jpeg_set_defaults,
    // which would overwrite it.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is why the loop has no counter of its
    // own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr.ptr(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last data and stores the final buffer and size, so the bytes can be
    // copied only after it.
    jpeg_finish_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the memory destination's buffer alone; it is released here,
    // after the copy.
    std::free(buffer);
    return bytes;
}

// Gives each test its own folder, the save chain and the listing that shows leftovers. The folder
// and its contents are removed when the fixture object is destroyed.
class ImagingEncoderTest : public ImagingFactoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. A fatal failure on the folder check keeps the test
        // body from running with paths that lead nowhere.
        ImagingFactoryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    QString PathOf(const QString& name) const { return folder.filePath(name); }

    // The calls of the result export, in its order; the first failure is returned.
    HRESULT Save(const cv::Mat& bgr, const QString& path, const SaveOptions& options = {})
    {
        // Held in a variable because the stream gets a pointer into it.
        const std::wstring widePath = path.toStdWString();
        // These references are dropped when Save returns, on success and on failure alike, so the
        // folder checks in the tests see the state after the encoder has been let go.
        gpu::ComPtr<IWICBitmapEncoder> encoder;
        gpu::ComPtr<IWICStream> stream;
        gpu::ComPtr<IWICBitmapFrameEncode> frame;
        HRESULT hr = factory->CreateEncoder(options.container, nullptr, &encoder);
        if (SUCCEEDED(hr))
            hr = factory->CreateStream(&stream);
        if (SUCCEEDED(hr))
            hr = stream->InitializeFromFilename(widePath.c_str(), GENERIC_WRITE);
        if (SUCCEEDED(hr))
            hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
        gpu::ComPtr<IPropertyBag2> frameOptions;
        if (SUCCEEDED(hr))
            hr = encoder->CreateNewFrame(&frame, &frameOptions);
        // A negative quality leaves the bag untouched and passes null to the frame's Initialize
        // below, which selects the encoder's defaults. Both options must be written before
        // Initialize receives the bag.
        if (SUCCEEDED(hr) && options.jpegQuality >= 0) {
            hr = WriteOption(frameOptions.Get(), L"ImageQuality", FloatValue(options.jpegQuality));
            if (SUCCEEDED(hr))
                hr = WriteOption(frameOptions.Get(), L"JpegYCrCbSubsampling", ByteValue(options.jpegSubsampling));
        }
        if (SUCCEEDED(hr))
            hr = frame->Initialize(options.jpegQuality >= 0 ? frameOptions.Get() : nullptr);
        if (SUCCEEDED(hr))
            hr = frame->SetSize(UINT(bgr.cols), UINT(bgr.rows));
        // In and out: the frame replaces the wish with the format it takes. The answer is not
        // looked at here; the rows go out in OpenCV's blue-first order, which is the order the
        // frame answers with.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppRGB;
        if (SUCCEEDED(hr))
            hr = frame->SetPixelFormat(&format);
        if (SUCCEEDED(hr))
            hr = WriteRows(frame.Get(), bgr, options.rowsPerCall);
        // The frame is committed before the encoder, which otherwise reports a missing frame.
        // After an earlier failure neither commit runs, and that is the path on which the existing
        // file has to survive.
        if (SUCCEEDED(hr))
            hr = frame->Commit();
        if (SUCCEEDED(hr))
            hr = encoder->Commit();
        return hr;
    }

    QStringList FolderEntries() const
    {
        // Hidden shows names that start with a dot, and System shows FIFOs and dangling links, so
        // an unusual leftover cannot escape the comparison. QDir sorts by name unless told
        // otherwise, which lets the tests compare whole lists.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Saves `image` over an earlier file named `fileName` while files may not grow beyond
    // `bytes` (a disk that fills up): the save fails with its cause, and the earlier file and
    // the folder stay as they were.
    void ExpectFullDiskKeepsTheEarlierFile(const cv::Mat& image, const QString& fileName, GUID container, rlim_t bytes)
    {
        const QString path = PathOf(fileName);
        ASSERT_TRUE(WriteFileBytes(path, "previous result"));
        // Starts as success so that the comparison below fails if the save never reports an error.
        HRESULT result = S_OK;
        {
            // The block ends the limit's lifetime before the results are read and reported.
            const FileSizeLimit limit(bytes);
            result = Save(image, path, {container});
        }
        EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(ReadFileBytes(path), QByteArray("previous result"));
        EXPECT_EQ(FolderEntries(), QStringList{fileName});
    }

    QTemporaryDir folder;

private:
    static HRESULT WriteRows(IWICBitmapFrameEncode* frame, const cv::Mat& bgr, int rowsPerCall)
    {
        // Zero means one call with all rows. With 5 rows per call, 32 rows go out as six calls of
        // 5 and a last one of 2.
        const int step = rowsPerCall > 0 ? rowsPerCall : bgr.rows;
        for (int y = 0; y < bgr.rows; y += step) {
            const int lines = std::min(step, bgr.rows - y);
            const UINT stride = UINT(bgr.step[0]);
            // The last row counts without its padding, since memory behind its final pixel need
            // not belong to the image. For 50 pixels in rows of 159 bytes, five lines give 159 * 4
            // + 150 = 786 bytes.
            const UINT size = stride * UINT(lines - 1) + UINT(bgr.cols * 3);
            // The cast is needed because WritePixels takes a non-const pointer. The first refusal
            // stops the loop, and its code becomes the result of Save.
            if (const HRESULT hr = frame->WritePixels(UINT(lines), stride, size, const_cast<BYTE*>(bgr.ptr(y)));
                FAILED(hr))
                return hr;
        }
        return S_OK;
    }
};

// Largest difference of any channel over all pixels. cv::norm throws when sizes or types differ,
// for instance with the empty matrix of a failed imread, so several tests assert the size or type
// first.
double LargestDifference(const cv::Mat& a, const cv::Mat& b)
{
    return cv::norm(a, b, cv::NORM_INF);
}

// PrintTo is a friend so that GoogleTest finds it by argument-dependent lookup and prints the
// case's name instead of its raw bytes.
struct ContainerCase {
    const char* name;
    friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
    GUID container;
    const char* fileName;
    // Chooses between an exact comparison of every pixel and a tolerance at the block centres.
    bool lossless;
};

class ImagingEncoderContainerTest : public ImagingEncoderTest, public testing::WithParamInterface<ContainerCase> {};

// A disk that fills up while the file is written (here: a file size limit) fails the save
// with its cause for every type, and the previous file and the folder stay as they were.
TEST_P(ImagingEncoderContainerTest, FullDiskFailsWithItsCauseAndKeepsTheExistingFile)
{
    const cv::Mat image = ColourBlocks();
    // A complete save first measures how large this container's file is, so that half of it is a
    // limit the second save must hit, whatever the format.
    const QString reference = PathOf(QString("reference_") + GetParam().fileName);
    ASSERT_EQ(Save(image, reference, {GetParam().container}), S_OK);
    const rlim_t halfTheFile = rlim_t(QFileInfo(reference).size() / 2);
    // The reference lies in the same folder and would otherwise show up in the listing that
    // expects a single file.
    ASSERT_TRUE(QFile::remove(reference));
    ExpectFullDiskKeepsTheEarlierFile(image, GetParam().fileName, GetParam().container, halfTheFile);
}

TEST_P(ImagingEncoderContainerTest, FileReadsBackWithTheSizeAndColoursWritten)
{
    const cv::Mat image = ColourBlocks();
    const QString path = PathOf(GetParam().fileName);
    ASSERT_EQ(Save(image, path, {GetParam().container}), S_OK);
    const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), image.size());
    // A tolerance of 4 still exposes exchanged channels: the first block, 30, 20, 10, would come
    // back as 10, 20, 30 and differ by 20.
    if (GetParam().lossless)
        EXPECT_EQ(LargestDifference(read, image), 0);
    else
        EXPECT_LE(LargestBlockDifference(read, image), 4);
    EXPECT_EQ(FolderEntries(), QStringList{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ImagingEncoderContainerTest,
    testing::Values(ContainerCase{"Png", GUID_ContainerFormatPng, "result.png", true},
                    ContainerCase{"Bmp", GUID_ContainerFormatBmp, "result.bmp", true},
                    ContainerCase{"Tiff", GUID_ContainerFormatTiff, "result.tif", true},
                    ContainerCase{"Jpeg", GUID_ContainerFormatJpeg, "result.jpg", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the negotiation that Save relies on: SetPixelFormat succeeds but changes the caller's
// variable to the blue-first format. It also shows that a frame accepts its own option bag with
// nothing written to it.
TEST_F(ImagingEncoderTest, AsksForRgbAndIsAnsweredWithTheBlueFirstOrderItTakes)
{
    gpu::ComPtr<IWICBitmapEncoder> encoder;
    gpu::ComPtr<IWICBitmapFrameEncode> frame;
    gpu::ComPtr<IWICStream> stream;
    ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), S_OK);
    ASSERT_EQ(factory->CreateStream(&stream), S_OK);
    // The temporary wide string lives until the end of the full expression, long enough for the
    // call.
    ASSERT_EQ(stream->InitializeFromFilename(PathOf("a.png").toStdWString().c_str(), GENERIC_WRITE), S_OK);
    ASSERT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
    gpu::ComPtr<IPropertyBag2> options;
    ASSERT_EQ(encoder->CreateNewFrame(&frame, &options), S_OK);
    EXPECT_NE(options.Get(), nullptr);
    ASSERT_EQ(frame->Initialize(options.Get()), S_OK);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppRGB;
    ASSERT_EQ(frame->SetPixelFormat(&format), S_OK);
    EXPECT_EQ(format, GUID_WICPixelFormat24bppBGR);
}

TEST_F(ImagingEncoderTest, RowsInSeveralCallsFromPaddedMemoryGiveTheSameImage)
{
    // Rows of 53 pixels, 159 bytes, of which the image uses 50. The white filling would become
    // visible in the file if a row were read at the wrong stride.
    cv::Mat padded(ColourBlocks().rows, ColourBlocks().cols + 3, CV_8UC3, cv::Scalar(255, 255, 255));
    const cv::Mat image = padded(cv::Rect(0, 0, ColourBlocks().cols, ColourBlocks().rows));
    // The view already has the right size and type, so copyTo writes into the padded memory
    // instead of allocating a new matrix. That keeps the stride of 159 bytes.
    ColourBlocks().copyTo(image);
    const QString path = PathOf("parts.png");
    // Five does not divide 32, so the last call brings two rows.
    ASSERT_EQ(Save(image, path, {GUID_ContainerFormatPng, 5}), S_OK);
    const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), image.size());
    EXPECT_EQ(LargestDifference(read, image), 0);
}

struct StripedCase {
    const char* name;
    friend void PrintTo(const StripedCase& c, std::ostream* os) { *os << c.name; }
    GUID container;
    const char* fileName;
};

class ImagingEncoderStripesTest : public ImagingEncoderTest, public testing::WithParamInterface<StripedCase> {
protected:
    static cv::Mat SeveralStripesOfNoise()
    {
        // 1100 rows are 68 MCU rows of 16 plus 12 rows, which gives the partial MCU row at the
        // end.
        cv::Mat noise(1100, 1000, CV_8UC3);
        // The fixed seed yields the same pixels on each call. The upper bound is exclusive, so
        // samples run from 0 to 255.
        cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
        return noise;
    }
};

// The PNG and JPEG writers encode stripes of about a megapixel apart and join them. 1.1
// megapixels of noise make several stripes, the last one short and, for JPEG, ending
// inside an MCU row; the file must decode to exactly what OpenCV's own single-stream
// encoding of the same pixels decodes to.
TEST_P(ImagingEncoderStripesTest, DecodesLikeASingleStreamEncoding)
{
    const cv::Mat noise = SeveralStripesOfNoise();
    const QString path = PathOf(GetParam().fileName);
    const std::string reference = PathOf(QString("reference_") + GetParam().fileName).toStdString();
    ASSERT_EQ(Save(noise, path, {GetParam().container}), S_OK);
    // Equality for JPEG also requires the writer's defaults for quality and subsampling to agree
    // with those of cv::imwrite, as the same pixels must quantise to the same coefficients.
    ASSERT_TRUE(cv::imwrite(reference, noise));
    const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), noise.size());
    EXPECT_EQ(LargestDifference(read, cv::imread(reference, cv::IMREAD_COLOR)), 0);
}

// A write that fails halfway through the file (a full disk) ends every lane and fails the
// save, which must leave the previous file and no temporary one.
TEST_P(ImagingEncoderStripesTest, WriteFailingHalfwayKeepsTheExistingFile)
{
    const cv::Mat noise = SeveralStripesOfNoise();
    const QString reference = PathOf(QString("reference_") + GetParam().fileName);
    // OpenCV's file serves as the measure here, so the limit is half of a single-stream encoding's
    // size rather than half of the writer's own.
    ASSERT_TRUE(cv::imwrite(reference.toStdString(), noise));
    const rlim_t halfTheFile = rlim_t(QFileInfo(reference).size() / 2);
    ASSERT_TRUE(QFile::remove(reference));
    ExpectFullDiskKeepsTheEarlierFile(noise, GetParam().fileName, GetParam().container, halfTheFile);
}

// With the colour of every pixel an MCU has 8 rows instead of 16; the stripes must still join
// into the scan a single-stream encoding decodes to.
TEST_F(ImagingEncoderTest, FullChromaJpegStripesDecodeLikeASingleStreamEncoding)
{
    cv::Mat noise(1100, 1000, CV_8UC3);
    // The same noise as in the striped cases. At 8 rows per MCU, 1100 rows are 137 MCU rows plus 4
    // rows, so the last stripe again ends inside one.
    cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const QString path = PathOf("stripes.jpg");
    // 0.9 on the option's scale of 0 to 1 must select the same tables as libjpeg's quality 90
    // below; otherwise the decoded pixels would differ.
    ASSERT_EQ(Save(noise, path, {GUID_ContainerFormatJpeg, 0, 0.9f, WICJpegYCrCbSubsampling444}), S_OK);
    const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), noise.size());
    EXPECT_EQ(LargestDifference(read, cv::imdecode(EncodeFullChromaJpeg(noise, 90), cv::IMREAD_COLOR)), 0);
}

// `expected` is the result of writing the option into the bag, not of initialising the frame with
// it. The values are plain numbers, so the cases can be copied freely.
struct OptionCase {
    const char* name;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
    GUID container;
    const wchar_t* option;
    VARIANT value;
    HRESULT expected;
};

class ImagingFrameOptionsTest : public ImagingEncoderTest, public testing::WithParamInterface<OptionCase> {};

// Stops right after the bag's Write, which shows that a wrong name, type or range is reported
// there and not delayed until the frame is initialised.
TEST_P(ImagingFrameOptionsTest, TakesTheContainersOptionsWithinTheirRange)
{
    gpu::ComPtr<IWICBitmapEncoder> encoder;
    gpu::ComPtr<IWICStream> stream;
    gpu::ComPtr<IWICBitmapFrameEncode> frame;
    gpu::ComPtr<IPropertyBag2> options;
    ASSERT_EQ(factory->CreateEncoder(GetParam().container, nullptr, &encoder), S_OK);
    ASSERT_EQ(factory->CreateStream(&stream), S_OK);
    ASSERT_EQ(stream->InitializeFromFilename(PathOf("a").toStdWString().c_str(), GENERIC_WRITE), S_OK);
    ASSERT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
    ASSERT_EQ(encoder->CreateNewFrame(&frame, &options), S_OK);
    EXPECT_EQ(WriteOption(options.Get(), GetParam().option, GetParam().value), GetParam().expected);
}

// The byte 1 for the quality lies within 0 to 1 and is still refused, because the option's type
// has to be a float. An option the container does not have gives a different code from a value
// that is out of range.
INSTANTIATE_TEST_SUITE_P(Options, ImagingFrameOptionsTest,
    testing::Values(OptionCase{"JpegQuality", GUID_ContainerFormatJpeg, L"ImageQuality", FloatValue(0.5f), S_OK},
        OptionCase{"JpegQualityAboveOne", GUID_ContainerFormatJpeg, L"ImageQuality", FloatValue(1.5f), E_INVALIDARG},
        OptionCase{"JpegQualityAsAByte", GUID_ContainerFormatJpeg, L"ImageQuality", ByteValue(1), E_INVALIDARG},
        OptionCase{"JpegFullChroma", GUID_ContainerFormatJpeg, L"JpegYCrCbSubsampling",
            ByteValue(WICJpegYCrCbSubsampling444), S_OK},
        OptionCase{"JpegSubsamplingItDoesNotWrite", GUID_ContainerFormatJpeg, L"JpegYCrCbSubsampling", ByteValue(2),
            E_INVALIDARG},
        OptionCase{"JpegUnknownOption", GUID_ContainerFormatJpeg, L"Lossless", ByteValue(1),
            WINCODEC_ERR_PROPERTYNOTFOUND},
        OptionCase{"PngHasNoQuality", GUID_ContainerFormatPng, L"ImageQuality", FloatValue(0.5f),
            WINCODEC_ERR_PROPERTYNOTFOUND}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagingEncoderTest, FrameRefusesTheOptionsOfAnotherFrame)
{
    // Declared outside the loop so that both frames and bags outlive the local references to their
    // encoders and streams.
    gpu::ComPtr<IPropertyBag2> options[2];
    gpu::ComPtr<IWICBitmapFrameEncode> frames[2];
    for (int i = 0; i < 2; ++i) {
        gpu::ComPtr<IWICBitmapEncoder> encoder;
        gpu::ComPtr<IWICStream> stream;
        ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder), S_OK);
        ASSERT_EQ(factory->CreateStream(&stream), S_OK);
        ASSERT_EQ(stream->InitializeFromFilename(PathOf(QString::number(i)).toStdWString().c_str(), GENERIC_WRITE), S_OK);
        ASSERT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
        ASSERT_EQ(encoder->CreateNewFrame(&frames[i], &options[i]), S_OK);
    }
    // The refusal must not use up the frame: it accepts its own bag directly afterwards.
    EXPECT_EQ(frames[0]->Initialize(options[1].Get()), E_INVALIDARG);
    EXPECT_EQ(frames[0]->Initialize(options[0].Get()), S_OK);
}

// Rows of 16-bit samples whose low bytes carry detail of their own, two PNG stripes high.
cv::Mat SixteenBitRows()
{
    cv::Mat image(800, 300, CV_16UC3);
    // The factors keep the samples within 16 bits, so nothing wraps: at most 299 * 200 + 6 = 59806
    // in the first channel and 799 * 80 + 255 = 64175 in the second, and at least 65535 - 44850 -
    // 799 = 19886 in the third.
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3w>(y, x) =
                cv::Vec3w(ushort(x * 200 + y % 7), ushort(y * 80 + (x * 13) % 256), ushort(65535 - x * 150 - y));
    }
    return image;
}

struct DepthCase {
    const char* name;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
    GUID container;
    const char* fileName;
    GUID answered; // the format the frame takes when asked for 48 bits a pixel
};

class ImagingEncoderDepthTest : public ImagingEncoderTest, public testing::WithParamInterface<DepthCase> {
protected:
    // A frame of `size` of the case's container, writing to its file, asked for `format`:
    // the format it answered.
    WICPixelFormatGUID OpenFrame(cv::Size size, WICPixelFormatGUID format)
    {
        // The checks are EXPECT because ASSERT needs a function that returns void. The objects are
        // kept in the fixture's members, since WriteAndReadBack goes on with them.
        EXPECT_EQ(factory->CreateEncoder(GetParam().container, nullptr, &encoder), S_OK);
        EXPECT_EQ(factory->CreateStream(&stream), S_OK);
        EXPECT_EQ(stream->InitializeFromFilename(PathOf(GetParam().fileName).toStdWString().c_str(), GENERIC_WRITE), S_OK);
        EXPECT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
        EXPECT_EQ(encoder->CreateNewFrame(&frame, nullptr), S_OK);
        EXPECT_EQ(frame->Initialize(nullptr), S_OK);
        EXPECT_EQ(frame->SetSize(UINT(size.width), UINT(size.height)), S_OK);
        // `format` is the function's own copy; the frame overwrites it with its answer, which is
        // then returned.
        EXPECT_EQ(frame->SetPixelFormat(&format), S_OK);
        return format;
    }

    // Writes `rows` whole and commits; the file read back at its depth.
    cv::Mat WriteAndReadBack(const cv::Mat& rows)
    {
        // The byte count leaves no room for padding, so `rows` must be continuous: 800 rows of 300
        // three-channel pixels are 1800 * 800 = 1440000 bytes. OpenFrame has to run first, with
        // the same size.
        EXPECT_EQ(frame->WritePixels(UINT(rows.rows), UINT(rows.step[0]), UINT(rows.total() * rows.elemSize()), rows.data),
                  S_OK);
        EXPECT_EQ(frame->Commit(), S_OK);
        EXPECT_EQ(encoder->Commit(), S_OK);
        // IMREAD_UNCHANGED keeps the 16 bits and the number of channels; IMREAD_COLOR would reduce
        // the samples to 8 bits and hide a loss of the low bytes.
        return cv::imread(PathOf(GetParam().fileName).toStdString(), cv::IMREAD_UNCHANGED);
    }

    gpu::ComPtr<IWICBitmapEncoder> encoder;
    gpu::ComPtr<IWICStream> stream;
    gpu::ComPtr<IWICBitmapFrameEncode> frame;
};

// PNG and TIFF keep 16 bits a sample, exactly; JPEG and BMP take 8-bit rows only.
TEST_P(ImagingEncoderDepthTest, SixteenBitRowsAreWrittenWhereTheContainerKeepsThem)
{
    const cv::Mat image = SixteenBitRows();
    const WICPixelFormatGUID format = OpenFrame(image.size(), GUID_WICPixelFormat48bppRGB);
    EXPECT_EQ(format, GetParam().answered);
    // Containers that answer with 24 bits have shown what is asked of them; 16-bit rows would not
    // fit that format, so nothing is written.
    if (format != GUID_WICPixelFormat48bppBGR)
        return;
    const cv::Mat read = WriteAndReadBack(image);
    ASSERT_EQ(read.type(), CV_16UC3);
    EXPECT_EQ(LargestDifference(read, image), 0);
}

// The PNG encoder takes red, green, blue, alpha rows as a session's image holds them, without
// a copy in its own order, and leaves the fourth sample out; the others answer as for three.
TEST_P(ImagingEncoderDepthTest, OnlyPngTakesRedGreenBlueAlphaRows)
{
    const cv::Mat image = SixteenBitRows();
    const bool png = GetParam().container == GUID_ContainerFormatPng;
    const WICPixelFormatGUID format = OpenFrame(image.size(), GUID_WICPixelFormat64bppRGBA);
    EXPECT_EQ(format, png ? GUID_WICPixelFormat64bppRGBA : GetParam().answered);
    if (!png)
        return;
    cv::Mat rows(image.size(), CV_16UC4, cv::Scalar::all(0)); // an alpha of 0 that must not show
    // Pairs of source and target channel: blue 0 goes to 2, green 1 stays, red 2 goes to 0. Target
    // channel 3 is not named and keeps its alpha of 0.
    const int fromTo[] = {0, 2, 1, 1, 2, 0};
    cv::mixChannels(&image, 1, &rows, 1, fromTo, 3);
    const cv::Mat read = WriteAndReadBack(rows);
    // Three channels prove that no alpha reached the file, as IMREAD_UNCHANGED would return a
    // fourth one.
    ASSERT_EQ(read.type(), CV_16UC3);
    EXPECT_EQ(LargestDifference(read, image), 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, ImagingEncoderDepthTest,
    testing::Values(DepthCase{"Png", GUID_ContainerFormatPng, "deep.png", GUID_WICPixelFormat48bppBGR},
        DepthCase{"Tiff", GUID_ContainerFormatTiff, "deep.tif", GUID_WICPixelFormat48bppBGR},
        DepthCase{"Jpeg", GUID_ContainerFormatJpeg, "deep.jpg", GUID_WICPixelFormat24bppBGR},
        DepthCase{"Bmp", GUID_ContainerFormatBmp, "deep.bmp", GUID_WICPixelFormat24bppBGR}),
    [](const auto& info) { return std::string(info.param.name); });

// Lists just the two containers whose writers split the image into stripes.
INSTANTIATE_TEST_SUITE_P(Containers, ImagingEncoderStripesTest,
                         testing::Values(StripedCase{"Png", GUID_ContainerFormatPng, "stripes.png"},
                                         StripedCase{"Jpeg", GUID_ContainerFormatJpeg, "stripes.jpg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagingEncoderTest, ReplacesAnExistingFileAndLeavesNothingElse)
{
    const QString path = PathOf("result.png");
    ASSERT_TRUE(WriteFileBytes(path, "previous result"));
    ASSERT_EQ(Save(ColourBlocks(), path), S_OK);
    EXPECT_EQ(LargestDifference(cv::imread(path.toStdString(), cv::IMREAD_COLOR), ColourBlocks()), 0);
    EXPECT_EQ(FolderEntries(), QStringList{"result.png"});
}

// Compares with a file created the plain way in the same folder, which makes the check independent
// of the umask. A temporary file created with mode 0600 and renamed as it is would show up under a
// usual umask.
TEST_F(ImagingEncoderTest, NewFileGetsThePermissionsOfAnyNewFile)
{
    QFile plain(PathOf("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QString path = PathOf("result.png");
    ASSERT_EQ(Save(ColourBlocks(), path), S_OK);
    EXPECT_EQ(QFile::permissions(path), plain.permissions());
}

TEST_F(ImagingEncoderTest, WideCharacterPathReachesTheFileSystemAsUtf8)
{
    // The name holds a two-byte and a three-byte UTF-8 sequence. If the wide path were converted
    // in another way, imread would not find the file and would return an empty matrix, whose size
    // differs.
    const QString path = PathOf(QString::fromUtf8("Ergebnis \xC3\xBC\xE2\x82\xAC.png"));
    ASSERT_EQ(Save(ColourBlocks(), path), S_OK);
    EXPECT_EQ(cv::imread(path.toUtf8().toStdString(), cv::IMREAD_COLOR).size(), ColourBlocks().size());
}

TEST_F(ImagingEncoderTest, MissingFolderFailsAtOpeningAndCreatesNothing)
{
    EXPECT_EQ(Save(ColourBlocks(), PathOf("missing/result.png")), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(ImagingEncoderTest, FolderInPlaceOfTheFileIsRefused)
{
    // The folder takes the very name of the file to be saved; it must still be the only entry
    // afterwards.
    ASSERT_TRUE(QDir(folder.path()).mkdir("result.png"));
    EXPECT_EQ(Save(ColourBlocks(), PathOf("result.png")), HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    EXPECT_EQ(FolderEntries(), QStringList{"result.png"});
}

// Saving over what the name points at: the link, the other names of the file and its mode
// stay; what is not a regular file is refused.
TEST_F(ImagingEncoderTest, SymbolicLinkIsWrittenThroughAndStays)
{
    const QString target = PathOf("target.png");
    const QString link = PathOf("link.png");
    ASSERT_TRUE(WriteFileBytes(target, "previous result"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(Save(ColourBlocks(), link), S_OK);
    // A rename onto the link's own name would have turned it into a regular file. The new content
    // has to be found under the target's name instead.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(LargestDifference(cv::imread(target.toStdString(), cv::IMREAD_COLOR), ColourBlocks()), 0);
    EXPECT_EQ(FolderEntries(), (QStringList{"link.png", "target.png"}));
}

// The name gets the new file in one rename; the other names keep the previous result.
TEST_F(ImagingEncoderTest, HardLinkedFileIsReplacedUnderItsNameAndTheOtherNameKeepsTheOldOne)
{
    const QString first = PathOf("first.png");
    const QString second = PathOf("second.png");
    ASSERT_TRUE(WriteFileBytes(first, "previous result"));
    // The POSIX call makes a second name for the same file. Overwriting that file in place would
    // change the content under both names, which the comparison of `second` would reveal.
    ASSERT_EQ(link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    ASSERT_EQ(Save(ColourBlocks(), first), S_OK);
    EXPECT_EQ(ReadFileBytes(second), QByteArray("previous result"));
    EXPECT_EQ(LargestDifference(cv::imread(first.toStdString(), cv::IMREAD_COLOR), ColourBlocks()), 0);
    EXPECT_EQ(FolderEntries(), (QStringList{"first.png", "second.png"}));
}

TEST_F(ImagingEncoderTest, ReplacedFileKeepsItsMode)
{
    const QString path = PathOf("result.png");
    ASSERT_TRUE(WriteFileBytes(path, "previous result"));
    // A mode a new file hardly gets by itself: with a umask of 022 it would be 0644. The mask
    // 07777 below drops the file type and keeps the permission and special bits.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0604), 0);
    ASSERT_EQ(Save(ColourBlocks(), path), S_OK);
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(ImagingEncoderTest, FifoInPlaceOfTheFileIsRefusedWithoutBlocking)
{
    const QByteArray fifo = QFile::encodeName(PathOf("result.png"));
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so a writer
    // that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(Save(ColourBlocks(), PathOf("result.png")), HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
    struct stat status {};
    ASSERT_EQ(lstat(fifo.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(FolderEntries(), QStringList{"result.png"});
}

// The temporary file's name must not be what makes a valid name fail.
TEST_F(ImagingEncoderTest, NamesUpToTheFileSystemLimitAreSavedAndLongerOnesNamed)
{
    // 251 letters and the 4 characters of the suffix make 255 where NAME_MAX is 255. A temporary
    // name built by adding to this one would be too long. One more letter then exceeds the limit,
    // and the file saved before must remain alone.
    const QString longest = QString(NAME_MAX - 4, 'n') + ".png";
    ASSERT_EQ(Save(ColourBlocks(), PathOf(longest)), S_OK);
    EXPECT_EQ(FolderEntries(), QStringList{longest});
    EXPECT_EQ(Save(ColourBlocks(), PathOf("n" + longest)), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(FolderEntries(), QStringList{longest});
}

TEST_F(ImagingEncoderTest, UnknownContainerHasNoEncoder)
{
    gpu::ComPtr<IWICBitmapEncoder> encoder;
    // A pixel format's GUID is well formed but names no container. The output pointer must stay
    // null along with the error.
    EXPECT_EQ(factory->CreateEncoder(GUID_WICPixelFormat24bppRGB, nullptr, &encoder), WINCODEC_ERR_COMPONENTNOTFOUND);
    EXPECT_FALSE(encoder);
}

// `operation` is both the key handed to the fault injection and the source of the test's name.
struct FaultCase {
    const char* operation;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.operation; }
    HRESULT result;
};

class ImagingEncoderFaultTest : public ImagingEncoderTest, public testing::WithParamInterface<FaultCase> {};

// A failed save must neither damage the previous file nor leave a temporary one behind.
TEST_P(ImagingEncoderFaultTest, FailedSaveReturnsItsCodeAndKeepsTheExistingFile)
{
    const QString path = PathOf("result.png");
    ASSERT_TRUE(WriteFileBytes(path, "previous result"));
    // Set after the earlier file is written and before Save, so the failure falls into the chain
    // at the named operation and its code has to come out of Save unchanged.
    gpu::InjectFault(GetParam().operation, GetParam().result);
    EXPECT_EQ(Save(ColourBlocks(), path), GetParam().result);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("previous result"));
    EXPECT_EQ(FolderEntries(), QStringList{"result.png"});
}

// The cases follow the chain up to the last commit. Save itself calls neither the stream's Write
// nor its Commit; those faults arise inside the encoder and must still surface with their own
// code.
INSTANTIATE_TEST_SUITE_P(
    Operations, ImagingEncoderFaultTest,
    testing::Values(FaultCase{"IWICImagingFactory::CreateEncoder", WINCODEC_ERR_COMPONENTNOTFOUND},
                    FaultCase{"IWICImagingFactory::CreateStream", E_OUTOFMEMORY},
                    FaultCase{"IWICStream::InitializeFromFilename", E_ACCESSDENIED},
                    FaultCase{"IWICBitmapEncoder::Initialize", WINCODEC_ERR_WRONGSTATE},
                    FaultCase{"IWICBitmapEncoder::CreateNewFrame", E_OUTOFMEMORY},
                    FaultCase{"IWICBitmapFrameEncode::Initialize", E_FAIL},
                    FaultCase{"IWICBitmapFrameEncode::SetSize", E_INVALIDARG},
                    FaultCase{"IWICBitmapFrameEncode::SetPixelFormat", WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT},
                    FaultCase{"IWICBitmapFrameEncode::WritePixels", WINCODEC_ERR_INSUFFICIENTBUFFER},
                    FaultCase{"IWICStream::Write", HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)},
                    FaultCase{"IWICBitmapFrameEncode::Commit", E_FAIL},
                    FaultCase{"IWICStream::Commit", HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)},
                    FaultCase{"IWICBitmapEncoder::Commit", WINCODEC_ERR_FRAMEMISSING}),
    [](const auto& info) {
        // Test names may not contain colons, so IWICStream::Write becomes IWICStreamWrite.
        std::string name = info.param.operation;
        std::erase(name, ':');
        return name;
    });

// BMP and TIFF are encoded by OpenCV's codec module: without it they fail as an encoder that
// is not there, and the existing file stays.
TEST_F(ImagingEncoderTest, BmpAndTiffWithoutTheCodecModuleFailAndKeepTheExistingFile)
{
    for (const auto& [container, name] : {std::pair{GUID_ContainerFormatBmp, "result.bmp"},
                                          std::pair{GUID_ContainerFormatTiff, "result.tif"}}) {
        const QString path = PathOf(name);
        ASSERT_TRUE(WriteFileBytes(path, "previous result"));
        // The code expected from Save is not the injected E_FAIL but the one an unknown container
        // gives. The fault is cleared before the next pass sets up its own.
        gpu::InjectFault("OpenCvCodecs::Load", E_FAIL);
        EXPECT_EQ(Save(ColourBlocks(), path, {container}), WINCODEC_ERR_COMPONENTNOTFOUND) << name;
        gpu::ClearFaults();
        EXPECT_EQ(ReadFileBytes(path), QByteArray("previous result")) << name;
    }
    EXPECT_EQ(FolderEntries(), (QStringList{"result.bmp", "result.tif"}));
}

// The two `ShortBy` fields are subtracted from correct values, so a case spoils one thing at a
// time; zero leaves that value right.
struct ProtocolCase {
    const char* name;
    friend void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }
    UINT lineCount;
    UINT strideShortBy;
    UINT bufferShortBy;
    HRESULT expected;
};

class ImagingFrameRowsTest : public ImagingEncoderTest, public testing::WithParamInterface<ProtocolCase> {};

TEST_P(ImagingFrameRowsTest, RowsThatDoNotFitTheFrameAreRefused)
{
    const ProtocolCase& c = GetParam();
    gpu::ComPtr<IWICBitmapEncoder> encoder;
    gpu::ComPtr<IWICStream> stream;
    gpu::ComPtr<IWICBitmapFrameEncode> frame;
    ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatBmp, nullptr, &encoder), S_OK);
    ASSERT_EQ(factory->CreateStream(&stream), S_OK);
    ASSERT_EQ(stream->InitializeFromFilename(PathOf("r.bmp").toStdWString().c_str(), GENERIC_WRITE), S_OK);
    ASSERT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
    ASSERT_EQ(encoder->CreateNewFrame(&frame, nullptr), S_OK);
    ASSERT_EQ(frame->Initialize(nullptr), S_OK);
    // Four pixels of 3 bytes make rows of 12 bytes, and the frame wants three of them.
    ASSERT_EQ(frame->SetSize(4, 3), S_OK);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppRGB;
    ASSERT_EQ(frame->SetPixelFormat(&format), S_OK);
    // Room for four rows, so that the case with one line too many still points at memory that
    // exists.
    std::vector<BYTE> rows(12 * 4);
    const UINT stride = 12 - c.strideShortBy;
    // Computed from the shortened stride, so a stride of 11 comes with 11 + 12 = 23 bytes, enough
    // for two lines at that stride. The short buffer also has 23 bytes, but at a stride of 12,
    // where two lines need 24.
    const UINT size = stride * (c.lineCount - 1) + 12 - c.bufferShortBy;
    EXPECT_EQ(frame->WritePixels(c.lineCount, stride, size, rows.data()), c.expected);
    // In no case have three rows arrived, so the frame cannot be committed, the encoder misses its
    // frame, and no file appears under the name although the stream was opened on it.
    EXPECT_EQ(frame->Commit(), WINCODEC_ERR_WRONGSTATE);
    EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_FRAMEMISSING);
    EXPECT_FALSE(QFile::exists(PathOf("r.bmp")));
}

// The last case is accepted by WritePixels: two of three lines are a valid part of the image, and
// the lack of the third is noticed at the commit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagingFrameRowsTest,
    testing::Values(ProtocolCase{"TooManyLines", 4, 0, 0, WINCODEC_ERR_CODECTOOMANYSCANLINES},
                    ProtocolCase{"StrideShorterThanARow", 2, 1, 0, E_INVALIDARG},
                    ProtocolCase{"BufferEndsInsideTheLastRow", 2, 0, 1, WINCODEC_ERR_INSUFFICIENTBUFFER},
                    ProtocolCase{"TooFewLinesToCommit", 2, 0, 0, S_OK}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
