// Result export: the written file holds the control's image at its own size in the colours
// the control shows, in the format its extension names; a failed save keeps the old file.

#include "controls/ImageViewMarker.h"
#include "graphics/Global.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/PhotoMetadata.h"
#include "tests/support/CameraMetadata.h"
#include "tests/controls/HostedControl.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CameraMetadata;
using testsupport::FramePixel;
using testsupport::MakeImage;
using Hosted = testsupport::HostedControl<CImageViewMarker>;

// ExportNameTest compares the whole log entry with this text, not just its beginning, so a change
// to the message in the control has to be repeated here.
const std::string RefusedName =
    "CImageViewBase::SaveImage() - unable to continue - cannot determine a valid output format from given filename";

// Gives each test its own folder and a control already holding a 12 by 8 image. The client area is
// only 8 by 6, so a save that captured the window instead of the image would come out at the wrong
// size.
class ImageExportTest : public testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so the tests may rely on a
    // usable folder and a loaded image.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(host.control.LoadImageMat(image));
    }
    // Runs even when an assertion ended the test early, so a fault that is still set cannot reach
    // the next test in the process.
    void TearDown() override { gpu::ClearFaults(); }

    // Encodes the name the way Qt does for the local file system, because SaveImage and OpenCV
    // take plain char paths.
    std::string PathOf(const QString& name) const { return QFile::encodeName(folder.filePath(name)).toStdString(); }
    QByteArray ContentOf(const QString& name) const { return ReadFileBytes(folder.filePath(name)); }

    QTemporaryDir folder;
    const cv::Mat image = MakeImage(12, 8);
    Hosted host{8, 6};
};

class ExportFormatTest : public ImageExportTest, public testing::WithParamInterface<const char*> {};

// The parameter is the extension without its dot. The first save is compared with the presented
// frame and the source, the second with the source alone, after the size, zoom and pan have all
// changed.
TEST_P(ExportFormatTest, WritesTheShownColoursAtTheImageSizeWhateverTheView)
{
    // At zoom 1 with a half-integer pan every client pixel shows one image pixel unblended:
    // client (x, y) shows pixel (x + 2, y + 1).
    host.control.SetZoom(1.0, false);
    // The pan names the image point in the middle of the client area, counted in pixel indices.
    // The middle of 8 by 6 is (3.5, 2.5), so client x shows column 5.5 + x - 3.5 = x + 2 and
    // client y shows row 3.5 + y - 2.5 = y + 1.
    host.control.SetPanOffsetFade(5.5f, 3.5f);
    const std::string first = PathOf(QString("first.") + GetParam());
    ASSERT_TRUE(host.control.SaveImage(first.c_str()));
    const cv::Mat written = cv::imread(first, cv::IMREAD_COLOR);
    // Has to be fatal: an unreadable file gives an empty Mat, and the element access below is not
    // bounds-checked in release builds.
    ASSERT_EQ(written.size(), image.size());
    // The client area covers columns 2 to 9 and rows 1 to 6, all inside the image, so no
    // background pixel enters the comparison.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(written.at<cv::Vec3b>(y + 1, x + 2), FramePixel(host.control, x, y)) << x << ", " << y;
    }
    // NORM_INF is the largest difference in any channel, so zero means equality everywhere,
    // including the border that the view did not show.
    EXPECT_EQ(cv::norm(written, image, cv::NORM_INF), 0.0);

    // Client size, zoom and pan no longer have any simple relation to the image, yet the file must
    // still be 12 by 8; cv::norm throws on differing sizes, which fails the test.
    host.Resize(31, 17);
    host.control.SetZoom(3.7, false);
    host.control.SetPanOffsetFade(2.0f, 6.0f);
    const std::string second = PathOf(QString("second.") + GetParam());
    ASSERT_TRUE(host.control.SaveImage(second.c_str()));
    EXPECT_EQ(cv::norm(cv::imread(second, cv::IMREAD_COLOR), image, cv::NORM_INF), 0.0);
    // The save leaves the control showing its own view again.
    EXPECT_EQ(host.control.PresentedFrame().size(), QSize(31, 17));
}

// Only formats without loss belong here, since the test demands exact equality. The extension also
// serves as the test's name suffix, so it must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(Lossless, ExportFormatTest, testing::Values("png", "bmp", "tif"),
                         [](const auto& info) { return std::string(info.param); });

// googletest finds PrintTo through the argument's type and prints the case name instead of raw
// bytes. The cases are brace-initialised by position, so the order of the fields matters.
struct NameCase {
    const char* name;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    const char* file;      // under the test folder
    const char* signature; // first bytes of the written file; null when the name is refused
};

// Where the segment of `marker` starts in a JPEG file (at its length), or -1.
qsizetype SegmentOf(const QByteArray& jpeg, unsigned char marker)
{
    // Starts behind the two-byte start-of-image marker. The condition keeps four bytes readable,
    // two of marker and two of length.
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (uchar(jpeg[at]) != 0xFF)
            return -1;
        // The returned position is that of the length field, so the offsets callers add count from
        // there and not from the marker.
        if (uchar(jpeg[at + 1]) == marker)
            return at + 2;
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2: a
        // length of 0x0043 is 67 and moves the position by 69. The step is at least 2, so the loop
        // ends even on a zero length.
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return -1;
}

// Expected header bytes for one quality. They are read straight from the file, because a decoded
// image does not show how it was quantised or subsampled.
struct QualityCase {
    const char* name;
    friend void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }
    int quality;
    // 0x22 means two luma samples each way for one chroma sample, so colour has half the
    // resolution in both directions; 0x11 means full colour resolution.
    int lumaSampling;  // the first component's sampling factors in the frame header, 0xHV
    // Quality below 50 scales by 5000 / quality percent, otherwise by 200 - 2 * quality, rounded
    // and kept within 1 to 255. Quality 89 gives 22 percent of 16 = 3.52, so 4; quality 1 gives
    // 800, held at 255; quality 100 gives 0, raised to 1.
    int lumaDcDivisor; // the first entry of the luma quantisation table: libjpeg's 16 scaled
};

class JpegQualityExportTest : public ImageExportTest, public testing::WithParamInterface<QualityCase> {};

// The quality decides the quantisation, and from 90 on the colour is no longer subsampled.
TEST_P(JpegQualityExportTest, QualitySetsQuantisationAndChromaSampling)
{
    const std::string path = PathOf("result.jpg");
    // The options are the metadata, null for none, and then the quality.
    ASSERT_TRUE(host.control.SaveImage(path.c_str(), {nullptr, GetParam().quality}));
    const QByteArray jpeg = ContentOf("result.jpg");
    // 0xC0 marks a baseline frame only; a progressive file uses another marker and would stop the
    // test at the assertion below.
    const qsizetype frame = SegmentOf(jpeg, 0xC0);
    const qsizetype table = SegmentOf(jpeg, 0xDB);
    ASSERT_GT(frame, 0);
    ASSERT_GT(table, 0);
    // Length (2), precision, height (2), width (2), components, then id and sampling.
    EXPECT_EQ(uchar(jpeg[frame + 9]), GetParam().lumaSampling);
    // Length (2), precision and table number, then the DC divisor.
    EXPECT_EQ(uchar(jpeg[table + 3]), GetParam().lumaDcDivisor);
    // JPEG loses detail, so only the size is compared here; closeness to the image is the next
    // test's subject.
    EXPECT_EQ(cv::imread(path, cv::IMREAD_COLOR).size(), image.size());
}

// 89 and 90 stand on either side of the change in chroma sampling, so moving that threshold by one
// breaks one of the two cases.
INSTANTIATE_TEST_SUITE_P(Qualities, JpegQualityExportTest,
    testing::Values(QualityCase{"Lowest", 1, 0x22, 255}, QualityCase{"Half", 50, 0x22, 16},
        QualityCase{"BelowFullChroma", 89, 0x22, 4}, QualityCase{"FullChroma", 90, 0x11, 3},
        QualityCase{"Default", 95, 0x11, 2}, QualityCase{"Highest", 100, 0x11, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each pass must beat the one before in both file size and error, so the qualities have to be
// listed in rising order.
TEST_F(ImageExportTest, HigherJpegQualityGivesALargerFileCloserToTheImage)
{
    // Noise is hard to compress, so both size and error react clearly to the quality. The fixed
    // seed repeats the same picture in each run, and the upper bound 256 is exclusive.
    cv::Mat noise(64, 64, CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 256);
    ASSERT_TRUE(host.control.LoadImageMat(noise));
    qint64 previousSize = 0;
    double previousError = std::numeric_limits<double>::max();
    // All three lie below 90 and so share the same chroma subsampling, which leaves the
    // quantisation as the only difference between the files.
    for (const int quality : {30, 60, 89}) {
        const std::string path = PathOf(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_TRUE(host.control.SaveImage(path.c_str(), {nullptr, quality}));
        const qint64 size = QFileInfo(QString::fromStdString(path)).size();
        // NORM_L1 sums the absolute differences over the whole picture, which separates
        // neighbouring qualities better than the single worst pixel would.
        const double error = cv::norm(cv::imread(path, cv::IMREAD_COLOR), noise, cv::NORM_L1);
        EXPECT_GT(size, previousSize) << quality;
        EXPECT_LT(error, previousError) << quality;
        previousSize = size;
        previousError = error;
    }
}

// The tolerance is the largest difference allowed in any channel, in units of the depth read back.
struct DeepCase {
    const char* name;
    friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }
    const char* extension;
    int depth;        // of the file read back
    double tolerance; // JPEG's loss
};

class DeepResultTest : public ImageExportTest, public testing::WithParamInterface<DeepCase> {};

// A 16-bit result (R, G, B, A, as the session holds photos) keeps every bit where the file
// type can; elsewhere its high bytes are written, rounded.
TEST_P(DeepResultTest, SixteenBitResultIsWrittenAtTheDepthTheFileTypeKeeps)
{
    cv::Mat deep(8, 12, CV_16UC4);
    // at[0] is the row and at[1] the column. The largest red is 11 * 5000 + 7 = 55007 and the
    // smallest blue 65535 - 11 * 301 = 62224, so nothing wraps. Green's 129 is just over half of
    // 257: in row 0 rounding gives 1, while cutting off the low byte would give 0. forEach may run
    // in parallel, which is harmless as each call writes only its own pixel.
    deep.forEach<cv::Vec4w>([](cv::Vec4w& pixel, const int* at) {
        pixel = cv::Vec4w(ushort(at[1] * 5000 + at[0]), ushort(at[0] * 7000 + 129), ushort(65535 - at[1] * 301), 65535);
    });
    const std::string path = PathOf(QStringLiteral("result.") + GetParam().extension);
    // Called on the class, without a control, so the matrix itself is the source and no view is
    // involved.
    ASSERT_TRUE(CImageViewBase::SaveImageFile(deep, path.c_str()));
    const cv::Mat read = cv::imread(path, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(read.depth(), GetParam().depth);
    cv::Mat expected;
    // imread returns B, G, R, so the expected picture is reordered and loses its alpha. The file
    // must therefore read back with three channels, or the norm below throws.
    cv::cvtColor(deep, expected, cv::COLOR_RGBA2BGR);
    // 65535 / 257 is exactly 255, so the full range maps onto the full range, and convertTo rounds
    // to the nearest value.
    if (GetParam().depth == CV_8U)
        expected.convertTo(expected, CV_8U, 1.0 / 257);
    EXPECT_LE(cv::norm(read, expected, cv::NORM_INF), GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Types, DeepResultTest,
    testing::Values(DeepCase{"Png", "png", CV_16U, 0}, DeepCase{"Tiff", "tif", CV_16U, 0},
        DeepCase{"Bmp", "bmp", CV_8U, 0}, DeepCase{"Jpeg", "jpg", CV_8U, 4}),
    [](const auto& info) { return std::string(info.param.name); });

class ExportNameTest : public ImageExportTest, public testing::WithParamInterface<NameCase> {};

// A null signature marks a name that must be refused. Accepted files are judged by their first
// bytes, so a right extension on the wrong format fails.
TEST_P(ExportNameTest, FormatFollowsTheFileNamesOwnExtension)
{
    const NameCase& name = GetParam();
    // Some cases name a subfolder, which has to exist before the save; for a plain name this is
    // the test folder itself and mkpath simply succeeds.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QFileInfo(folder.filePath(name.file)).path()));
    LogCapture log;
    const bool saved = host.control.SaveImage(PathOf(name.file).c_str());
    EXPECT_EQ(saved, name.signature != nullptr);
    if (name.signature) {
        EXPECT_TRUE(ContentOf(name.file).startsWith(QByteArray(name.signature))) << name.file;
    } else {
        // A refusal must leave no file behind and log exactly one entry; a second message would
        // fail the comparison too.
        EXPECT_FALSE(QFile::exists(folder.filePath(name.file)));
        EXPECT_EQ(log.Entries(), (std::vector<LogCapture::Entry>{{LogError, RefusedName}}));
    }
}

// The cases with a dot in the folder name catch a search over the whole path:
// "pics.bmp/result.jpg" must become a JPEG, and "pics.png/result" must be refused although ".png"
// occurs in it.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    testing::Values(NameCase{"UpperCasePng", "Result.PNG", "\x89PNG"},
                    NameCase{"Bmp", "result.bmp", "BM"},
                    NameCase{"Tif", "result.tif", "II*"},
                    NameCase{"Tiff", "result.TIFF", "II*"},
                    NameCase{"Jpg", "result.jpg", "\xFF\xD8"},
                    NameCase{"Jpeg", "result.jpeg", "\xFF\xD8"},
                    NameCase{"FolderDoesNotDecide", "pics.bmp/result.jpg", "\xFF\xD8"},
                    NameCase{"LastExtensionDecides", "result.tif.png", "\x89PNG"},
                    NameCase{"UnknownExtension", "result.gif", nullptr},
                    NameCase{"FormatNameNotExtension", "result.png.txt", nullptr},
                    NameCase{"NoExtension", "pics.png/result", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The operation is the name handed to InjectFault, and the line is the log text expected in front
// of the error code.
struct EncoderFault {
    const char* name;
    friend void PrintTo(const EncoderFault& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    const char* line;
};

class ExportFaultTest : public ImageExportTest, public testing::WithParamInterface<EncoderFault> {};

// Makes one step of the save fail over an existing file, then checks the old content, the folder
// and the log.
TEST_P(ExportFaultTest, FailedSaveKeepsTheExistingFileAndLogsItsStep)
{
    ASSERT_TRUE(WriteFileBytes(folder.filePath("result.png"), "old result"));
    LogCapture log;
    gpu::InjectFault(GetParam().operation, E_FAIL);
    EXPECT_FALSE(host.control.SaveImage(PathOf("result.png").c_str()));

    EXPECT_EQ(ContentOf("result.png"), QByteArray("old result"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"result.png"}); // no temporary file left
    // Fatal because back() on an empty list is undefined. Only the last entry is checked, so
    // earlier ones are allowed.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().level, LogError);
    // rfind with position 0 can match only at the start, so this is a prefix test; 0x80004005 is
    // E_FAIL, and the description after the colon is left open.
    EXPECT_EQ(log.Entries().back().line.rfind(std::string(GetParam().line) + " - (0x80004005) : ", 0), 0u)
        << log.Entries().back().line;
}

// Two stream faults carry an encoder call's message: a failed write shows up in the frame's
// WritePixels, and a failed stream commit in the encoder's Commit. These lines therefore appear
// twice on purpose.
INSTANTIATE_TEST_SUITE_P(
    Steps, ExportFaultTest,
    testing::Values(
        EncoderFault{"CreateEncoder", "IWICImagingFactory::CreateEncoder",
                     "CImageViewBase::SaveImage() - image not saved, call to CreateEncoder() failed"},
        EncoderFault{"CreateStream", "IWICImagingFactory::CreateStream",
                     "CImageViewBase::SaveImage() - image not saved, call to CreateStream() failed"},
        EncoderFault{"OpenFile", "IWICStream::InitializeFromFilename",
                     "CImageViewBase::SaveImage() - image not saved, call to InitializeFromFilename() failed"},
        EncoderFault{"InitializeEncoder", "IWICBitmapEncoder::Initialize",
                     "CImageViewBase::SaveImage() - image not saved, call to Initialize() failed"},
        EncoderFault{"CreateFrame", "IWICBitmapEncoder::CreateNewFrame",
                     "CImageViewBase::SaveImage() - image not saved, call to CreateNewFrame() failed"},
        EncoderFault{"InitializeFrame", "IWICBitmapFrameEncode::Initialize",
                     "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->Initialize() failed"},
        EncoderFault{"SetSize", "IWICBitmapFrameEncode::SetSize",
                     "CImageViewBase::SaveImage() - image not saved, call to SetSize() failed"},
        EncoderFault{"SetPixelFormat", "IWICBitmapFrameEncode::SetPixelFormat",
                     "CImageViewBase::SaveImage() - image not saved, call to SetPixelFormat() failed"},
        EncoderFault{"WritePixels", "IWICBitmapFrameEncode::WritePixels",
                     "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->WritePixels() failed"},
        EncoderFault{"WriteToDisk", "IWICStream::Write",
                     "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->WritePixels() failed"},
        EncoderFault{"CommitFrame", "IWICBitmapFrameEncode::Commit",
                     "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->Commit() failed"},
        EncoderFault{"CommitEncoder", "IWICBitmapEncoder::Commit",
                     "CImageViewBase::SaveImage() - image not saved, call to pEncoder->Commit() failed"},
        EncoderFault{"RenameOverTarget", "IWICStream::Commit",
                     "CImageViewBase::SaveImage() - image not saved, call to pEncoder->Commit() failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageExportTest, FailedRendererLogsAndWritesNothing)
{
    LogCapture log;
    // Injected only now, after SetUp has loaded the control's image, so the failure falls into the
    // save.
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_FAIL);
    EXPECT_FALSE(host.control.SaveImage(PathOf("result.png").c_str()));
    EXPECT_FALSE(QFile::exists(folder.filePath("result.png")));
    EXPECT_EQ(log.Lines().back(),
              "CImageViewBase::SaveImage() - image not saved, failed to create a valid COffscreenRenderer");
}

// A primary photo as a camera writes it: a JPEG turned on its side by its Orientation,
// with a profile, camera tags, a thumbnail and XMP.
class MetadataExportTest : public ImageExportTest {
protected:
    // The base goes first because it checks the folder that the photo is written to.
    void SetUp() override
    {
        ImageExportTest::SetUp();
        const std::string photo = PathOf("photo.jpg");
        // 8 by 12 is the control's 12 by 8 image with its sides swapped, so sizes taken over from
        // the photo would differ from those of the result. The tags follow afterwards, since
        // imwrite creates the file anew.
        ASSERT_TRUE(cv::imwrite(photo, MakeImage(8, 12)));
        testsupport::WriteCameraMetadata(photo, camera);
        ASSERT_EQ(gpu::PhotoMetadata::Read(photo, metadata), S_OK);
        // Without this check, tests that expect metadata to be absent could pass merely because
        // none was read.
        ASSERT_FALSE(metadata.IsEmpty());
    }

    const CameraMetadata camera = testsupport::TestCameraMetadata(6);
    gpu::PhotoMetadata metadata;
};

class MetadataFormatTest : public MetadataExportTest, public testing::WithParamInterface<const char*> {};

// Fields that describe the camera must match the photo's, while those that describe the pixels
// must follow the saved image: orientation 1 and 12 by 8 instead of the photo's 8 by 12.
TEST_P(MetadataFormatTest, ResultCarriesTheProfileAndCameraDataOfTheUprightResult)
{
    const std::string path = PathOf(QString("result.") + GetParam());
    ASSERT_TRUE(host.control.SaveImage(path.c_str(), {&metadata}));

    const CameraMetadata written = testsupport::ReadCameraMetadata(path);
    EXPECT_EQ(written.iccProfile, camera.iccProfile);
    EXPECT_EQ(written.make, camera.make);
    EXPECT_EQ(written.model, camera.model);
    EXPECT_EQ(written.dateTimeOriginal, camera.dateTimeOriginal);
    EXPECT_EQ(written.xmpCreator, camera.xmpCreator);
    // The pixels are written upright at the result's size; the old thumbnail is gone.
    EXPECT_EQ(written.orientation, 1);
    EXPECT_EQ(written.xmpOrientation, "1");
    EXPECT_EQ(written.pixelWidth, image.cols);
    EXPECT_EQ(written.pixelHeight, image.rows);
    EXPECT_FALSE(written.hasThumbnail);
    const cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(decoded.size(), image.size());
    // The JPEG is left out because its loss rules out exact equality; its size was checked above.
    if (std::string(GetParam()) != "jpg") {
        EXPECT_EQ(cv::norm(decoded, image, cv::NORM_INF), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataFormatTest, testing::Values("jpg", "png", "tif"),
                         [](const auto& info) { return std::string(info.param); });

// Metadata handed over for a BMP is no error: the save succeeds, logs nothing and leaves the
// pixels exact.
TEST_F(MetadataExportTest, BmpCarriesNone)
{
    LogCapture log;
    const std::string path = PathOf("result.bmp");
    ASSERT_TRUE(host.control.SaveImage(path.c_str(), {&metadata}));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(cv::norm(cv::imread(path, cv::IMREAD_COLOR), image, cv::NORM_INF), 0.0);
}

// An object that was read but is empty takes a different way in than a null pointer, and must also
// give a file without tags.
TEST_F(MetadataExportTest, PhotoWithoutMetadataGivesAFileWithout)
{
    const std::string photo = PathOf("plain.png");
    ASSERT_TRUE(cv::imwrite(photo, MakeImage(8, 12)));
    gpu::PhotoMetadata plain;
    ASSERT_EQ(gpu::PhotoMetadata::Read(photo, plain), S_OK);
    EXPECT_TRUE(plain.IsEmpty());
    const std::string path = PathOf("result.jpg");
    ASSERT_TRUE(host.control.SaveImage(path.c_str(), {&plain}));
    EXPECT_TRUE(testsupport::ReadCameraMetadata(path).IsEmpty());
}

// A failure here is milder than those in ExportFaultTest: the save still returns true and replaces
// the old file, and only the tags are lost, with a single error entry.
TEST_F(MetadataExportTest, FailedMetadataWriteKeepsTheImageAndLogsIt)
{
    ASSERT_TRUE(WriteFileBytes(folder.filePath("result.png"), "old result"));
    LogCapture log;
    gpu::InjectFault("IWICBitmapEncoder::WriteMetadata", E_FAIL);
    const std::string path = PathOf("result.png");
    EXPECT_TRUE(host.control.SaveImage(path.c_str(), {&metadata}));

    EXPECT_EQ(cv::norm(cv::imread(path, cv::IMREAD_COLOR), image, cv::NORM_INF), 0.0);
    EXPECT_TRUE(testsupport::ReadCameraMetadata(path).IsEmpty());
    // photo.jpg comes from SetUp; any further name would be a leftover of the failed write.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"photo.jpg", "result.png"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogError);
    EXPECT_EQ(log.Entries()[0].line.rfind(
                  "CImageViewBase::SaveImage() - metadata not written, call to WriteMetadata() failed - (0x80004005)", 0),
              0u)
        << log.Entries()[0].line;
}

class MetadataBytesTest : public MetadataExportTest, public testing::WithParamInterface<const char*> {};

// A PNG's or JPEG's metadata goes in without the file held in memory, and gives the very bytes
// of exiv2 rewriting the whole file.
TEST_P(MetadataBytesTest, MetadataGivesTheBytesOfTheWholeFileRewritten)
{
    const QString plainName = QStringLiteral("plain.") + GetParam();
    const QString resultName = QStringLiteral("result.") + GetParam();
    // Saved by the same control with the same default quality, so the two files can differ only
    // through the metadata.
    ASSERT_TRUE(host.control.SaveImage(PathOf(plainName).c_str()));
    ASSERT_TRUE(host.control.SaveImage(PathOf(resultName).c_str(), {&metadata}));
    const QByteArray plain = ContentOf(plainName);
    // A copy, because WriteInto changes the buffer it is given.
    std::vector<unsigned char> rewritten(plain.begin(), plain.end());
    ASSERT_EQ(metadata.WriteInto(rewritten, image.cols, image.rows), S_OK);
    const QByteArray saved = ContentOf(resultName);
    EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.end()), rewritten);
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataBytesTest, testing::Values("png", "jpg"),
                         [](const auto& info) { return std::string(info.param); });

// What exiv2 reads from a file: every Exif tag but where the strips and the Exif directory lie,
// the XMP, the profile.
struct ReadBack {
    std::map<std::string, std::string> exif;
    std::map<std::string, std::string> xmp;
    std::vector<Exiv2::byte> iccProfile;
};

// Turns the tags into text by key so that two files can be compared as maps; a key that occurs
// more than once keeps its last value. exiv2 throws on a file it cannot open, which fails the
// calling test.
ReadBack ReadBackOf(const std::string& path)
{
    auto file = Exiv2::ImageFactory::open(path);
    file->readMetadata();
    ReadBack read;
    for (const Exiv2::Exifdatum& datum : file->exifData()) {
        // Both values are positions within the file, which differ between an appended and a
        // rewritten TIFF even when the content is the same.
        if (datum.key() != "Exif.Image.StripOffsets" && datum.key() != "Exif.Image.ExifTag")
            read.exif[datum.key()] = datum.toString();
    }
    for (const Exiv2::Xmpdatum& datum : file->xmpData())
        read.xmp[datum.key()] = datum.toString();
    // Stays empty when the file has no profile, so a lost profile shows up as a difference from
    // the camera's.
    if (file->iccProfileDefined())
        read.iccProfile.assign(file->iccProfile()->pData_, file->iccProfile()->pData_ + file->iccProfile()->size_);
    return read;
}

class TiffMetadataTest : public MetadataExportTest, public testing::WithParamInterface<int> {};

// A TIFF's metadata goes in without the file read back whole, in photos of several strips and
// of either depth: exiv2 reads what it reads from the whole file rewritten, and the pixels are
// those of the file without metadata.
TEST_P(TiffMetadataTest, MetadataReadsBackAsFromTheWholeFileRewritten)
{
    // 420 pixels of three channels take 1260 bytes a row, so 301 rows make 379260 bytes, or twice
    // that at 16 bits: enough for several strips.
    cv::Mat photo(301, 420, CV_MAKETYPE(GetParam(), 3));
    // The upper bound is exclusive, so 65536 and 256 cover the full range of each depth.
    cv::randu(photo, 0, GetParam() == CV_16U ? 65536 : 256);
    const std::string plain = PathOf("plain.tif");
    const std::string result = PathOf("result.tif");
    ASSERT_TRUE(CImageViewBase::SaveImageFile(photo, plain.c_str()));
    ASSERT_TRUE(CImageViewBase::SaveImageFile(photo, result.c_str(), {&metadata}));
    const QByteArray plainBytes = ContentOf("plain.tif");
    std::vector<unsigned char> rewritten(plainBytes.begin(), plainBytes.end());
    ASSERT_EQ(metadata.WriteInto(rewritten, photo.cols, photo.rows), S_OK);
    const std::string whole = PathOf("whole.tif");
    ASSERT_TRUE(WriteFileBytes(QString::fromStdString(whole), QByteArray(reinterpret_cast<const char*>(rewritten.data()),
                                                                         qsizetype(rewritten.size()))));

    // The image's bytes were copied, not rewritten: the first directory comes after them.
    const QByteArray saved = ContentOf("result.tif");
    // The offset is read from bytes 4 to 7, so a shorter file has to stop the test first.
    ASSERT_GE(saved.size(), 8);
    const auto directoryAt = qFromLittleEndian<quint32>(saved.constData() + 4);
    // A first directory beyond the plain file's length was added behind the image. The whole-file
    // rewrite lays the file out differently, so the tags are compared below and not the bytes, as
    // was done for PNG and JPEG.
    EXPECT_GT(directoryAt, quint32(plainBytes.size()));
    const ReadBack read = ReadBackOf(result);
    const ReadBack expected = ReadBackOf(whole);
    EXPECT_EQ(read.exif, expected.exif);
    EXPECT_EQ(read.xmp, expected.xmp);
    EXPECT_EQ(read.iccProfile, camera.iccProfile);
    // at() throws when the tag is missing, so two equally empty maps cannot pass for a match.
    EXPECT_EQ(read.exif.at("Exif.Image.Model"), camera.model);
    EXPECT_EQ(cv::norm(cv::imread(result, cv::IMREAD_UNCHANGED), photo, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Depths, TiffMetadataTest, testing::Values(CV_8U, CV_16U),
                         [](const auto& info) { return info.param == CV_16U ? "SixteenBits" : "EightBits"; });

// A disk that fills up while the metadata goes in still leaves the whole image, saved
// without it, and nothing else in the folder.
TEST_F(MetadataExportTest, FullDiskDuringTheMetadataKeepsTheWholeImage)
{
    const std::string plain = PathOf("plain.png");
    const std::string full = PathOf("full.png");
    // Two trial saves measure the file with and without metadata, from which the limit below is
    // worked out.
    ASSERT_TRUE(host.control.SaveImage(plain.c_str()));
    ASSERT_TRUE(host.control.SaveImage(full.c_str(), {&metadata}));
    const qint64 plainSize = QFileInfo(QString::fromStdString(plain)).size();
    const qint64 fullSize = QFileInfo(QString::fromStdString(full)).size();
    // The gap must be at least 2 for the midpoint to lie above the plain size: 400 and 402 give
    // 401, but 400 and 401 would round down to 400.
    ASSERT_GT(fullSize, plainSize + 1);
    // The trial files go away so that the folder listing at the end shows only the photo and the
    // result.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(plain)) && QFile::remove(QString::fromStdString(full)));

    LogCapture log;
    const std::string path = PathOf("result.png");
    {
        // Room for the whole image but not for all of its metadata. The block lifts the limit
        // again before the checks.
        const FileSizeLimit limit(rlim_t((plainSize + fullSize) / 2));
        EXPECT_TRUE(host.control.SaveImage(path.c_str(), {&metadata}));
    }

    EXPECT_EQ(cv::norm(cv::imread(path, cv::IMREAD_COLOR), image, cv::NORM_INF), 0.0);
    // The exact plain size shows that no part of the metadata stayed behind at the end of the
    // file.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(), plainSize);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"photo.jpg", "result.png"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].line.rfind(
                  "CImageViewBase::SaveImage() - metadata not written, call to WriteMetadata() failed", 0),
              0u)
        << log.Entries()[0].line;
}

} // namespace
