/*
 * Checks the export of a project to an image file against what the window saves, and the reasons
 * it gives when it refuses. Tests in this process fill a CBatchExport::Request and pass it to
 * Export, where no value means success and a string names the cause. An application that was
 * started or has exported is replaced before the next Export, while ExportFromStarted goes on with
 * the one an earlier Export used. The parameterised suite turns a case name into one broken input,
 * output or limit. The remaining tests check the argument parser and run the executable itself.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/ResultSaving.h"

#include "app/BatchExport.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"
#include "tests/support/CameraMetadata.h"

#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ZipEntries.h"
#include "views/ViewMarker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <climits>
#include <initializer_list>
#include <ostream>
#include <set>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace apptest {
namespace {

using BatchExportTest = AppFixture;

// What Show result, the blur slider and Save result write for the project at `projectPath`.
void SaveThroughTheWindow(CFotoweldApp& application, fw::ScriptedDialogProvider& dialogs,
    const QString& projectPath, int blur, const QString& output)
{
    // An ASSERT that fails here returns from this helper only. The calling test goes on, and finds
    // the failure again when it reads the output.
    ASSERT_NE(application.OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = *application.GetMainFrame();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_COMPOSITE));
    // The position is set before the command is sent, because the command carries only the
    // slider's id and no value.
    frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BLUR)->SetPos(blur);
    ASSERT_TRUE(frame.SendCommand(ID_SLD_BLUR));
    ASSERT_TRUE(SaveResultThroughWindow(frame, dialogs, output));
}

TEST_F(BatchExportTest, WritesThePixelsTheWindowSaves)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    const QString windowOutput = folder.filePath("window.png");
    const QString exportOutput = folder.filePath("export.png");
    Start();
    SaveThroughTheWindow(*application, *dialogs, projectPath, 30, windowOutput);
    // The window's document, views and slider go with the old application, so the export has to
    // get its pixels from the project file and the request alone.
    application = std::make_unique<CFotoweldApp>();

    CBatchExport::Request request{projectPath, exportOutput};
    request.blurPercent = 30;
    EXPECT_EQ(CBatchExport::Export(*application, request), std::nullopt);
    const cv::Mat fromWindow = cv::imread(QFile::encodeName(windowOutput).toStdString(), cv::IMREAD_UNCHANGED);
    const cv::Mat exported = cv::imread(QFile::encodeName(exportOutput).toStdString(), cv::IMREAD_UNCHANGED);
    // imread returns an empty image when it cannot read a file. Two empty images would agree in
    // size and type, so this has to be checked first.
    ASSERT_FALSE(fromWindow.empty());
    ASSERT_EQ(exported.size(), fromWindow.size());
    ASSERT_EQ(exported.type(), fromWindow.type());
    // NORM_INF is the largest difference in any channel of any pixel, so a single value that is
    // off by 1 fails.
    EXPECT_EQ(cv::norm(exported, fromWindow, cv::NORM_INF), 0.0);
    // The peephole shows: the result is neither image alone.
    const cv::Mat primary = cv::imread(PrimaryImage(), cv::IMREAD_COLOR);
    EXPECT_GT(cv::norm(exported, primary, cv::NORM_INF), 0.0);
}

// A peephole image replaces the painted strokes: black keeps the primary, white shows the
// secondary; the options given replace the project's.
TEST_F(BatchExportTest, AMaskImageIsThePeepholeInPlaceOfTheStrokes)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    cv::Mat mask(ImageHeight, ImageWidth, CV_8UC1, cv::Scalar::all(0));
    // The width is what the left half leaves over, so the two halves cover the image even if its
    // width is odd. At 96 pixels, columns 0 to 47 stay black and 48 to 95 become white.
    const cv::Rect right(ImageWidth / 2, 0, ImageWidth - ImageWidth / 2, ImageHeight);
    mask(right).setTo(cv::Scalar::all(255));
    std::vector<uchar> png;
    cv::imencode(".png", mask, png);
    CBatchExport::Request request{projectPath, folder.filePath("masked.png")};
    request.mask = WriteFile("mask.png", QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    request.blend = compose::BlendMode::Feather;
    // Without blur the edge between the halves stays hard. The exact comparison of the left half
    // below reaches up to column 47, right beside the edge, and a soft edge would mix some of the
    // secondary into it.
    request.blurPercent = 0;
    application = std::make_unique<CFotoweldApp>();

    ASSERT_EQ(CBatchExport::Export(*application, request), std::nullopt);
    const cv::Mat exported = cv::imread(QFile::encodeName(request.output).toStdString(), cv::IMREAD_COLOR);
    const cv::Mat primary = cv::imread(PrimaryImage(), cv::IMREAD_COLOR);
    const cv::Rect left(0, 0, ImageWidth / 2, ImageHeight);
    EXPECT_EQ(cv::norm(exported(left), primary(left), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(exported(right), primary(right), cv::NORM_INF), 0.0);
}

TEST_F(BatchExportTest, ResultsOfTheWindowAndTheExportCarryThePrimarysMetadata)
{
    const testsupport::CameraMetadata camera = testsupport::TestCameraMetadata(1);
    // The metadata has to be in the photo before either run opens the project, since both read the
    // photo from disk. The window then writes a TIFF and the export a JPEG, so two output formats
    // are covered.
    testsupport::WriteCameraMetadata(PrimaryImage(), camera);
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    const QString windowOutput = folder.filePath("window.tif");
    const QString exportOutput = folder.filePath("export.jpg");
    Start();
    SaveThroughTheWindow(*application, *dialogs, projectPath, 30, windowOutput);
    application = std::make_unique<CFotoweldApp>();
    ASSERT_EQ(CBatchExport::Export(*application, {projectPath, exportOutput, 30}), std::nullopt);

    for (const QString& output : {windowOutput, exportOutput}) {
        const testsupport::CameraMetadata written =
            testsupport::ReadCameraMetadata(QFile::encodeName(output).toStdString());
        EXPECT_EQ(written.iccProfile, camera.iccProfile) << output.toStdString();
        EXPECT_EQ(written.model, camera.model) << output.toStdString();
        EXPECT_EQ(written.pixelWidth, ImageWidth) << output.toStdString();
    }
}

// The layered result: the primary at the bottom, the aligned secondary above it with the
// result's blend weights as its alpha, so that a normal blend of the two, as GIMP and Krita
// draw it, gives the result a PNG export holds.
TEST_F(BatchExportTest, OpenRasterResultHoldsTheMergeAsTwoLayersThatBlendToTheResult)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    application = std::make_unique<CFotoweldApp>();
    ASSERT_EQ(CBatchExport::Export(*application, {projectPath, folder.filePath("result.png"), 30}), std::nullopt);
    // Made with the same project and blur as the PNG above, so that the layers can be compared
    // with it pixel by pixel.
    ASSERT_EQ(CBatchExport::ExportFromStarted(*application, {projectPath, folder.filePath("result.ora"), 30}),
        std::nullopt);
    const cv::Mat result = cv::imread(QFile::encodeName(folder.filePath("result.png")).toStdString(), cv::IMREAD_COLOR);
    const std::vector<testsupport::ZipEntry> entries = testsupport::ReadZipEntries(ReadFile(folder.filePath("result.ora")));
    // Decodes one entry of the archive, with its alpha if it has one. The lambda returns a value,
    // which rules out ASSERT, so a missing entry is reported and yields an empty image that fails
    // the checks after it.
    const auto layer = [&](const char* name) {
        const testsupport::ZipEntry* entry = testsupport::FindZipEntry(entries, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry ? cv::imdecode(std::vector<uchar>(entry->bytes.begin(), entry->bytes.end()), cv::IMREAD_UNCHANGED)
                     : cv::Mat();
    };
    EXPECT_EQ(cv::norm(layer("mergedimage.png"), result, cv::NORM_INF), 0);
    const cv::Mat bottom = layer("data/primary.png");
    ASSERT_EQ(bottom.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(bottom, cv::imread(PrimaryImage(), cv::IMREAD_COLOR), cv::NORM_INF), 0);
    const cv::Mat top = layer("data/secondary.png");
    ASSERT_EQ(top.type(), CV_8UC4);
    std::vector<cv::Mat> planes;
    cv::split(top, planes);
    double lowest = 0;
    double highest = 0;
    cv::minMaxLoc(planes[3], &lowest, &highest);
    EXPECT_EQ(lowest, 0) << "the primary shows outside the peephole";
    EXPECT_EQ(highest, 255) << "the secondary alone inside it";
    EXPECT_GT(cv::countNonZero(planes[3] > 0 & planes[3] < 255), 0) << "the blurred edge between";
    cv::Mat alpha;
    cv::Mat secondary;
    cv::Mat blended;
    // The blend needs the alpha once per colour channel and as a fraction. An alpha of 51 becomes
    // 51 / 255 = 0.2, so a primary value of 100 under a secondary value of 200 gives 100 * 0.8 +
    // 200 * 0.2 = 120.
    cv::cvtColor(planes[3], alpha, cv::COLOR_GRAY2BGR);
    alpha.convertTo(alpha, CV_32FC3, 1.0 / 255);
    top.convertTo(secondary, CV_32FC4);
    // This conversion drops the alpha and leaves the colours as they are. That fits PNG, whose
    // colours are not multiplied by their alpha; the multiplication follows in the blend.
    cv::cvtColor(secondary, secondary, cv::COLOR_BGRA2BGR);
    cv::Mat primary;
    bottom.convertTo(primary, CV_32FC3);
    blended = primary.mul(cv::Scalar::all(1) - alpha) + secondary.mul(alpha);
    cv::Mat expected;
    result.convertTo(expected, CV_32FC3);
    // One level of difference is allowed: the alpha and the result were each rounded to 8 bits,
    // while this blend is computed in floating point.
    EXPECT_LE(cv::norm(blended, expected, cv::NORM_INF), 1.0);
}

// A project can claim any number of strokes of any width; the replay costs what the image
// can show. 100,000 strokes a million pixels wide paint what their last one paints.
TEST_F(BatchExportTest, ManyStrokesWiderThanTheImageReplayInBoundedTime)
{
    Project project = ImageProject(4, true);
    const PeepholeStroke last{48, 32, 50, 32, 1e6f, true};
    project.strokes.clear();
    // A stroke a million pixels wide covers the whole 96 x 64 image wherever it starts, so each
    // one hides those before it and only the last can show. The flag alternates, so strokes of
    // both kinds are replayed.
    for (int i = 0; i < 100000; ++i)
        project.strokes.push_back({float(i % 96), float(i % 64), float(i % 50), 10.0f, 1e6f, i % 2 == 0});
    project.strokes.push_back(last);
    const QString manyPath = WriteFile("many.fotoweld", ProjectBytes(project));
    project.strokes = {last};
    const QString lastPath = WriteFile("last.fotoweld", ProjectBytes(project));

    // Only the export of the many strokes is timed. The one after it replays a single stroke and
    // supplies the expected file.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CBatchExport::Export(*application, {manyPath, folder.filePath("many.png"), 0}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    application = std::make_unique<CFotoweldApp>();
    ASSERT_EQ(CBatchExport::Export(*application, {lastPath, folder.filePath("last.png"), 0}), std::nullopt);
    // The files are compared without decoding: equal pixels written by the same encoder give equal
    // bytes.
    EXPECT_EQ(ReadFileBytes(folder.filePath("many.png")), ReadFileBytes(folder.filePath("last.png")));
}

// Nobody sees the window of an export: no control draws its image, markers, labels or strokes,
// which cost more than the result itself on a project of many pairs.
TEST_F(BatchExportTest, DrawsNothingOnScreen)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    ASSERT_EQ(CBatchExport::Export(*application, {projectPath, folder.filePath("out.png")}), std::nullopt);
    // An export that gave up early would have drawn nothing either, so the output must exist
    // before the empty controls mean anything.
    ASSERT_TRUE(QFileInfo(folder.filePath("out.png")).isFile());
    const CFotoweldApp& app = *application;
    for (const CImageViewBase* control :
        std::initializer_list<const CImageViewBase*>{&app.pViewDualMarker->leftPane->markerControl,
            &app.pViewDualMarker->rightPane->markerControl, &app.pViewCrossfade->crossfadeControl,
            &app.pViewComposite->compositeControl}) {
        const QImage& frame = control->PresentedFrame();
        std::set<QRgb> colours;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                colours.insert(frame.pixel(x, y));
        // A control that never drew presents no pixels, which gives 0 colours, or a plain area,
        // which gives 1. An image, marker, label or stroke would add a second colour.
        EXPECT_LE(colours.size(), 1u) << control->GetDlgCtrlID();
    }
}

// One row of the suite. `name` picks the branch in RequestFor and becomes part of the test's name,
// the reason returned must start with `cause`, and `detail`, which a row may leave out, must occur
// somewhere in it.
struct FailureCase {
    const char* name;
    // GoogleTest finds this function through the argument's type and prints the case's name in its
    // messages, where it would otherwise dump the bytes of the struct.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    const char* cause;
    const char* detail = ""; // a part of the reason that names what went wrong
};

// A small valid PNG whose header claims `width` x `height` pixels.
QByteArray PngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<uchar> png;
    cv::imencode(".png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)), png);
    // A PNG starts with 8 bytes of signature, then the header chunk with 4 bytes of length and 4
    // of type. The width is therefore at offset 8 + 4 + 4 = 16 and the height at 20, both with the
    // highest byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    for (int i = 0; i < 4; ++i) {
        png[std::size_t(16 + i)] = uchar(width >> (24 - 8 * i));
        png[std::size_t(20 + i)] = uchar(height >> (24 - 8 * i));
    }
    // The chunk's checksum covers its type and its 13 bytes of data, 17 bytes from offset 12, and
    // is stored right after them at 29. With the old checksum a decoder could reject the file as
    // damaged before it looks at the claimed size.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[std::size_t(29 + i)] = uchar(crc >> (24 - 8 * i));
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

// A JPEG cut to three fifths of its length: the header is whole and the pixel data ends early.
// Random pixels hardly compress, so the pixel data makes up the bulk of the file and the cut falls
// inside it.
QByteArray TruncatedJpeg()
{
    cv::Mat image(AppFixture::ImageHeight, AppFixture::ImageWidth, CV_8UC3);
    cv::randu(image, 0, 256);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", image, jpeg);
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size() * 3 / 5));
}

QByteArray PngBytes(const cv::Mat& image)
{
    std::vector<uchar> png;
    cv::imencode(".png", image, png);
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

// Runs every case through RequestFor and Export, once with no earlier result in place and once
// with one. The starting point is a project that exports well, with four pairs and two strokes,
// and each case spoils one thing, so the refusal can be put down to that.
class BatchExportFailureTest : public AppFixture, public testing::WithParamInterface<FailureCase> {
protected:
    // The project and output of each failure case.
    CBatchExport::Request RequestFor(const std::string& name)
    {
        // These defaults describe a good request. A name that no branch here or further down
        // handles keeps them, the export succeeds and the test fails for want of a reason, so a
        // new row in the suite needs a branch of its own.
        QString output = folder.filePath("out.png");
        Project project = ImageProject(4, true);
        QByteArray bytes;
        QString projectPath;
        if (name == "UnreadableProject") {
            bytes = ProjectBytes(project).left(30);
        } else if (name == "MissingImage") {
            project.secondaryPath = "/nonexistent/secondary.png";
        } else if (name == "NoMergePossible") {
            project = ImageProject(3, true);
        } else if (name == "NoStrokes") {
            project = ImageProject(4, false);
        } else if (name == "CannotWrite") {
            output = folder.filePath("no-such-folder/out.png");
        } else if (name == "ImageHeaderClaiming60000Squared") {
            // The file holds 4 x 4 pixels. Memory reserved on the word of its header would be
            // 60000 * 60000 * 3 bytes, about 10.8 GB, which the memory check of the second test
            // would notice.
            project.primaryPath = ImageFile("bomb.png", PngClaiming(60000, 60000));
        } else if (name == "ImageWiderThanATexture") {
            // Only the side is too long here: 20000 exceeds 16384, but 20000 x 8 is just 160,000
            // pixels, so a limit on the total alone would let it pass.
            project.secondaryPath = ImageFile("wide.png", PngClaiming(20000, 8));
        } else if (name == "NotAnImage") {
            project.primaryPath = ImageFile("text.png", "not an image");
        } else if (name == "TruncatedJpeg") {
            project.secondaryPath = ImageFile("cut.jpg", TruncatedJpeg());
        } else if (name == "FifoAsImage") {
            project.primaryPath = QFile::encodeName(Fifo("image.png")).toStdString();
        } else if (name == "FifoAsProject") {
            projectPath = Fifo("fifo.fotoweld");
        } else if (name == "DeviceAsProject") {
            // This device never reaches an end of file, so reading it to the end would go on until
            // memory runs out.
            projectPath = "/dev/zero";
        } else if (name == "FolderAsProject") {
            projectPath = folder.path();
        } else if (name == "ProjectInAMissingFolder") {
            projectPath = folder.filePath("missing/p.fotoweld");
        } else if (name == "ProjectLargerThanAnyProject") {
            projectPath = WriteFile("huge.fotoweld", ProjectBytes(project));
            // The file still begins with a complete project, so its size, one byte more than 1
            // GiB, is all there is to refuse.
            EXPECT_TRUE(QFile::resize(projectPath, (qint64(1) << 30) + 1)); // sparse: no disk used
        } else if (name == "SecondaryMarkersNearlyCoincide") {
            // The four markers become the corners of a square 0.01 pixels wide: (30, 30), (30.01,
            // 30), (30, 30.01) and (30.01, 30.01). No two are equal, so a test for duplicates
            // would not catch them.
            for (std::size_t i = 0; i < project.secondaryMarkers.size(); ++i)
                project.secondaryMarkers[i] = {30.0f + 0.01f * float(i % 2), 30.0f + 0.01f * float(i / 2)};
        } else if (name == "SecondaryMappedOutsideThePrimary") {
            // The pairs stay as well spread as before, but they now place the secondary some 1000
            // pixels to the right of a primary only 96 pixels wide, so the two have no common
            // area.
            for (Point& marker : project.primaryMarkers)
                marker.x += 1000.0f;
        } else if (name == "UnsupportedOutputType") {
            output = folder.filePath("out.gif");
        } else if (name == "OutputNameTooLong") {
            // The name has 304 bytes with its extension, more than the 255 that Linux allows for
            // one name.
            output = folder.filePath(QString(300, 'n') + ".png");
        } else if (name == "OutputIsAFifo") {
            output = Fifo("out.png");
        } else if (name == "OutputIsAFolder") {
            // `output` keeps its default, and the folder made here takes that name.
            EXPECT_TRUE(QDir(folder.path()).mkdir("out.png"));
        } else if (name == "EmptyPrimaryPath") {
            project.primaryPath.clear();
        } else if (name == "DiskFullWhileWriting") {
            // BMP stores its pixels uncompressed, so 96 * 64 * 3 = 18,432 bytes are sure to run
            // into the limit of 1000 that Export sets. The size of a PNG would depend on the
            // picture.
            output = folder.filePath("out.bmp");
        }
        // The project is turned into bytes only now, after the branches have changed its fields. A
        // case that cut the bytes itself keeps them.
        if (bytes.isEmpty())
            bytes = ProjectBytes(project);
        // A case that chose a path, such as a pipe, a device or a folder, keeps it, and no
        // ordinary project file is written for it.
        if (projectPath.isEmpty())
            projectPath = WriteFile("case.fotoweld", bytes);
        CBatchExport::Request request{projectPath, output};
        // The mask cases have no branch above, because their project and output stay good and only
        // the mask is at fault.
        if (name == "MaskOfAnotherSize")
            request.mask = WriteFile("small-mask.png", PngBytes(cv::Mat(8, 8, CV_8UC1, cv::Scalar::all(255))));
        else if (name == "MaskNotAnImage")
            request.mask = WriteFile("mask.png", "not an image");
        else if (name == "MaskMissing")
            request.mask = folder.filePath("no-mask.png");
        // The strokes of the project cost more than a scaled-down bound allows.
        if (name == "StrokesCostlierThanTheBound")
            request.strokeRowLimit = StrokeSetupRows;
        // The limit is lowered and the project left alone: its usual four pairs are then one too
        // many, and the reason has to quote both numbers.
        if (name == "MorePairsThanTheBound")
            request.pairLimit = 3;
        return request;
    }

    // The path is returned in the file system's own bytes, the form in which Project holds its
    // paths.
    std::string ImageFile(const QString& name, const QByteArray& bytes) const
    {
        return QFile::encodeName(WriteFile(name, bytes)).toStdString();
    }

    // A named pipe with nobody at its other end. An ordinary open of it waits until a partner
    // comes, so a case that uses one would hang if the export simply opened the path.
    QString Fifo(const QString& name) const
    {
        const QString path = folder.filePath(name);
        EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // What the case's export returns; a full disk is a file size limit while it runs.
    std::optional<QString> Export(const CBatchExport::Request& request)
    {
        if (std::string(GetParam().name) != "DiskFullWhileWriting")
            return CBatchExport::Export(*application, request);
        // The limit is set around the export alone, after RequestFor has written its files, so
        // that it cannot cut the inputs short. It ends with this object, before the test writes or
        // reads anything more.
        const FileSizeLimit limit(1000);
        return CBatchExport::Export(*application, request);
    }

    // The highest resident size the process has reached so far, which Linux reports in kilobytes.
    // It never falls, so the difference of two readings stays 0 until memory use passes the
    // earlier peak.
    static long PeakResidentKilobytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
};

TEST_P(BatchExportFailureTest, NamesTheCauseAndWritesNothing)
{
    const CBatchExport::Request request = RequestFor(GetParam().name);
    const std::optional<QString> failure = Export(request);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(GetParam().cause)) << failure->toStdString();
    EXPECT_TRUE(failure->contains(QString::fromUtf8(GetParam().detail))) << failure->toStdString();
    // Asks for a regular file and not for mere existence, because some cases put a pipe or a
    // folder at the output path, and those are still there afterwards.
    EXPECT_FALSE(QFileInfo(request.output).isFile());
}

// The same with a result of an earlier export in place: it stays as it was, and the refusal
// comes at once and without the memory the input claims.
TEST_P(BatchExportFailureTest, LeavesAnExistingOutputUntouchedInBoundedTimeAndMemory)
{
    const CBatchExport::Request request = RequestFor(GetParam().name);
    // An earlier result cannot be placed where the output itself is the trouble: its folder is
    // missing, a pipe or folder has its name, or the name is too long. Writing to the pipe would
    // even block. The length is taken in UTF-8 because NAME_MAX counts bytes, not characters.
    const bool outputCanExist = QFileInfo(request.output).dir().exists() && !QFileInfo(request.output).exists()
        && QFileInfo(request.output).fileName().toUtf8().size() <= NAME_MAX;
    if (outputCanExist) {
        ASSERT_TRUE(WriteFileBytes(request.output, "previous result"));
    }
    // Read after RequestFor has made its inputs, so the memory used for encoding them does not
    // count against the export.
    const long peakBefore = PeakResidentKilobytes();
    const auto start = std::chrono::steady_clock::now();

    const std::optional<QString> failure = Export(request);

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The bound is 256 MB, far less than the 1 GiB project file or the picture of 60000 x 60000
    // pixels would take if read in full.
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 256 * 1024);
    ASSERT_TRUE(failure.has_value());
    if (outputCanExist) {
        EXPECT_EQ(ReadFileBytes(request.output), QByteArray("previous result"));
    }
    // No file with this prefix may be left in the output's folder after a refusal. The Hidden flag
    // is needed because entryList otherwise skips names that start with a dot.
    const QStringList left = QDir(folder.path()).entryList({".fotoweld-*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// The function at the end makes each row's name part of the test's name, so names must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, BatchExportFailureTest,
    testing::Values(FailureCase{"UnreadableProject", "unreadable project"},
        FailureCase{"MissingImage", "missing image"}, FailureCase{"NoMergePossible", "no merge possible"},
        FailureCase{"NoStrokes", "no strokes"}, FailureCase{"CannotWrite", "cannot write", "(folder does not exist)"},
        FailureCase{"EmptyPrimaryPath", "cannot read the primary image", "(empty path)"},
        FailureCase{"ImageHeaderClaiming60000Squared", "cannot read image", "60000 x 60000 pixels"},
        FailureCase{"ImageWiderThanATexture", "cannot read image", "largest side of 16384 pixels"},
        FailureCase{"NotAnImage", "cannot read image", "(not an image, or damaged)"},
        FailureCase{"TruncatedJpeg", "cannot read image", "damaged"},
        FailureCase{"FifoAsImage", "cannot read image", "not a regular file"},
        FailureCase{"FifoAsProject", "unreadable project", "not a regular file"},
        FailureCase{"DeviceAsProject", "unreadable project", "not a regular file"},
        FailureCase{"FolderAsProject", "unreadable project", "is a folder"},
        FailureCase{"ProjectInAMissingFolder", "unreadable project", "folder does not exist"},
        FailureCase{"ProjectLargerThanAnyProject", "unreadable project", "larger than"},
        FailureCase{"SecondaryMarkersNearlyCoincide", "no merge possible"},
        FailureCase{"SecondaryMappedOutsideThePrimary", "no merge possible"},
        FailureCase{"UnsupportedOutputType", "cannot write", "unsupported file type"},
        FailureCase{"OutputNameTooLong", "cannot write", "too long"},
        FailureCase{"OutputIsAFifo", "cannot write", "(not a regular file"},
        FailureCase{"OutputIsAFolder", "cannot write", "(is a folder)"},
        FailureCase{"DiskFullWhileWriting", "cannot write", "exceeds the size limit"},
        FailureCase{"StrokesCostlierThanTheBound", "too many strokes", "an export draws"},
        FailureCase{"MorePairsThanTheBound", "too many pairs", "4 marker pairs, more than the 3 an export merges"},
        FailureCase{"MaskOfAnotherSize", "the peephole image", "is 8 x 8 pixels, the primary photo"},
        FailureCase{"MaskNotAnImage", "cannot read the peephole image", "(not an image, or damaged)"},
        FailureCase{"MaskMissing", "cannot read the peephole image", "(no such file)"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Files an export must not write over, as a project save refuses them too.
TEST_F(BatchExportTest, RefusesAWriteProtectedOutputAndThePhotosItIsMadeOf)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    const QString protectedOutput = WriteFile("protected.png", "previous result");
    ASSERT_EQ(chmod(QFile::encodeName(protectedOutput).constData(), 0444), 0);
    const QString photo = QString::fromStdString(PrimaryImage());
    const QByteArray photoBytes = ReadFileBytes(photo);
    // Each row names an output that already exists, the bytes it must still hold after the refusal
    // and a part of the reason. The photo's bytes were read before any export ran.
    const struct {
        QString output;
        QByteArray kept;
        const char* reason;
    } cases[] = {{protectedOutput, "previous result", "(write-protected)"},
        {photo, photoBytes, "(is one of the photos being read)"}};
    for (const auto& refused : cases) {
        application = std::make_unique<CFotoweldApp>();
        const std::optional<QString> failure = CBatchExport::Export(*application, {projectPath, refused.output});
        ASSERT_TRUE(failure.has_value()) << refused.reason;
        EXPECT_TRUE(failure->startsWith("cannot write")) << failure->toStdString();
        EXPECT_TRUE(failure->contains(refused.reason)) << failure->toStdString();
        EXPECT_EQ(ReadFileBytes(refused.output), refused.kept) << refused.reason;
    }
}

TEST(BatchExportArguments, AcceptsProjectOutputAndAnOptionalBlurPercent)
{
    // The list starts with the option itself; the program's name is not part of it.
    const auto parsed = CBatchExport::Parse({"--export", "a.fotoweld", "b.png", "--blur", "30"});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->project, "a.fotoweld");
    EXPECT_EQ(parsed->output, "b.png");
    EXPECT_EQ(parsed->blurPercent, 30);
    // A blur that is not given stays unset and does not become 0, since 0 is a valid request for a
    // hard edge.
    EXPECT_EQ(CBatchExport::Parse({"--export", "a.fotoweld", "b.png"})->blurPercent, std::nullopt) << "the project's";
    const auto options = CBatchExport::Parse(
        {"--export", "a.fotoweld", "b.png", "--seam", "--blend", "gradient", "--edge", "12", "--no-match-tones"});
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->seam);
    EXPECT_EQ(options->blend, compose::BlendMode::Gradient);
    EXPECT_EQ(options->edge, 12);
    EXPECT_EQ(options->matchTones, false);
    // `poisson` is not the name of a blend. `--seam` is a valid option, but it stands where the
    // value of --blend belongs and must not be taken for one.
    for (const char* wrong : {"poisson", "--seam"})
        EXPECT_FALSE(CBatchExport::Parse({"--export", "a.fotoweld", "b.png", "--seam", "--blend", wrong}).has_value())
            << wrong;
    // In turn: no output, a blur without its number, a percentage above 100, an unknown option,
    // and three words without --export in front.
    for (const QStringList& wrong : {QStringList{"--export", "a.fotoweld"}, QStringList{"--export", "a", "b", "--blur"},
             QStringList{"--export", "a", "b", "--blur", "101"}, QStringList{"--export", "a", "b", "--size", "3"},
             QStringList{"a", "b", "c"}})
        EXPECT_FALSE(CBatchExport::Parse(wrong).has_value()) << wrong.join(' ').toStdString();
}

TEST(BatchExportArguments, TakesAJpegQualityFrom1To100)
{
    EXPECT_EQ(CBatchExport::Parse({"--export", "a.fotoweld", "b.jpg"})->jpegQuality, 95);
    // Both ends of the range are accepted, and one value between them.
    for (const int quality : {1, 40, 100}) {
        const auto parsed = CBatchExport::Parse({"--export", "a", "b.jpg", "--quality", QString::number(quality)});
        ASSERT_TRUE(parsed.has_value()) << quality;
        EXPECT_EQ(parsed->jpegQuality, quality);
    }
    // The first two values lie one step outside the range. After them come a word that is no
    // number, a missing value, and the option given twice, which is refused even though each value
    // alone would do.
    for (const QStringList& wrong : {QStringList{"--export", "a", "b", "--quality", "0"},
             QStringList{"--export", "a", "b", "--quality", "101"}, QStringList{"--export", "a", "b", "--quality", "x"},
             QStringList{"--export", "a", "b", "--quality"},
             QStringList{"--export", "a", "b", "--quality", "40", "--quality", "50"}})
        EXPECT_FALSE(CBatchExport::Parse(wrong).has_value()) << wrong.join(' ').toStdString();
}

class JpegQualityTest : public AppFixture {
protected:
    // The slider is remembered for the whole test program: later tests start at the default.
    void TearDown() override
    {
        // The setting is written through the application, so this has to come before the base
        // class takes the fixture down. A test may also end without an application.
        if (application)
            application->WriteInt(QStringLiteral("JpegQuality"), imageview::DefaultJpegQuality);
        AppFixture::TearDown();
    }
};

TEST_F(JpegQualityTest, WindowsQualityIsRememberedAndWritesTheFileTheExportWrites)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start();
    auto* slider = Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_JPEG_QUALITY);
    ASSERT_NE(slider, nullptr);
    // The start at 95 depends on the reset in TearDown: a quality left behind by an earlier test
    // would show here.
    EXPECT_EQ(slider->GetPos(), 95);
    slider->SetPos(40);
    ASSERT_TRUE(Frame().SendCommand(ID_SLD_JPEG_QUALITY));
    const QString windowOutput = folder.filePath("window.jpg");
    // This call opens the project and sets only the blur, so the quality of 40 chosen before it
    // has to survive the opening of a document.
    SaveThroughTheWindow(*application, *dialogs, projectPath, 30, windowOutput);

    application = std::make_unique<CFotoweldApp>();
    CBatchExport::Request request{projectPath, folder.filePath("export.jpg"), 30};
    request.jpegQuality = 40;
    EXPECT_EQ(CBatchExport::Export(*application, request), std::nullopt);
    // Whole files are compared, so the pixels, the quality and everything else written into the
    // JPEG must agree.
    EXPECT_EQ(ReadFile(request.output), ReadFile(windowOutput));
    request.output = folder.filePath("default.jpg");
    request.jpegQuality = imageview::DefaultJpegQuality;
    EXPECT_EQ(CBatchExport::ExportFromStarted(*application, request), std::nullopt);
    // Without this check the comparison above would also hold if both ways of saving ignored the
    // quality. The same picture at the default of 95 must take more bytes than at 40.
    EXPECT_GT(ReadFile(request.output).size(), ReadFile(windowOutput).size());

    // A new application can know the 40 only from the stored setting. The exports in between, at
    // 40 and at 95, must not have changed it.
    application = std::make_unique<CFotoweldApp>();
    Start();
    EXPECT_EQ(Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_JPEG_QUALITY)->GetPos(), 40);
}

// The executable itself: no window, exit code, one line on standard error.
TEST_F(BatchExportTest, ExecutableExitsZeroOnSuccessAndPrintsOneLineOnFailure)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM"); // the export chooses its platform itself
    environment.remove("DISPLAY");
    process.setProcessEnvironment(environment);

    process.start(FOTOWELD_EXECUTABLE, {"--export", projectPath, folder.filePath("ok.png"), "--blur", "10"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath("ok.png")));

    // Nine bytes are too few for a project, so the program fails while it reads and never gets to
    // the images.
    const QString cutPath = WriteFile("cut.fotoweld", ProjectBytes(ImageProject(4, true)).left(9));
    process.start(FOTOWELD_EXECUTABLE, {"--export", cutPath, folder.filePath("no.png")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // trimmed() has removed the line break at the end, so any that is left would mean a second
    // line.
    EXPECT_EQ(errors.count('\n'), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("unreadable project")) << errors.toStdString();
}

// A successful export prints nothing; with --verbose every diagnostic line, as the window's log.
TEST_F(BatchExportTest, ExecutablePrintsTheDiagnosticLinesOnlyWithVerbose)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    // A value set in the shell that runs the tests could otherwise change what the program prints.
    environment.remove("FOTOWELD_LOG");
    process.setProcessEnvironment(environment);
    for (const bool verbose : {false, true}) {
        QStringList arguments{"--export", projectPath, folder.filePath("out.png")};
        if (verbose)
            arguments.prepend("--verbose");
        process.start(FOTOWELD_EXECUTABLE, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString printed = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << printed.toStdString();
        // Comparing with `verbose` checks both runs: the line must be missing from the first and
        // present in the second.
        EXPECT_EQ(printed.contains("CGlobal::Initialise()"), verbose) << printed.toStdString();
        if (!verbose) {
            EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
        }
    }
}

// Names that are not UTF-8 reach the file system byte for byte, from the command line and from
// the project: the project and its photo open, and the result gets exactly the name given.
TEST_F(BatchExportTest, ExecutableKeepsTheBytesOfNamesThatAreNotUtf8)
{
    const QByteArray here = QFile::encodeName(folder.path());
    Project project = ImageProject(4, true);
    // The single byte E9 is not valid UTF-8 here, because the dot after it cannot continue a
    // character. The dot also ends the hexadecimal escape.
    const std::string primary = (here + "/primaire-\xE9.png").toStdString();
    // A hard link gives the photo its second name without a copy, and link() passes the bytes of
    // the name on unchanged.
    ASSERT_EQ(link(project.primaryPath.c_str(), primary.c_str()), 0);
    project.primaryPath = primary;
    const QByteArray projectBytes = ProjectBytes(project);
    // The file is made with fopen, which takes the name as bytes. WriteFile takes a QString, which
    // holds text and not raw bytes.
    std::FILE* const file = std::fopen(here + "/projet-\xE9.fotoweld", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(projectBytes.constData(), 1, std::size_t(projectBytes.size()), file), std::size_t(projectBytes.size()));
    ASSERT_EQ(std::fclose(file), 0);

    QProcess process;
    // The shell's printf turns \351, octal for E9, into the single byte, so the program receives
    // the same names that were used above.
    ASSERT_TRUE(RunProgramThroughTheShell(process,
        "--export \"$(printf '%s/projet-\\351.fotoweld' \"$1\")\" \"$(printf '%s/l1-\\351.png' \"$1\")\""));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    struct stat written {};
    EXPECT_EQ(stat(here + "/l1-\xE9.png", &written), 0);
    EXPECT_GT(written.st_size, 0);
}

// JPEG or PNG photos saved as PNG or JPEG need none of OpenCV's codecs, whose libraries would
// add some 40 MB to the process: the program links none and its own codecs do the work. The
// loader lists every library it maps (LD_DEBUG).
TEST_F(BatchExportTest, JpegOrPngPhotosSavedAsPngOrJpegLoadNoImageCodecLibrary)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this value glibc's loader writes a line about each library it handles to standard
    // error, where the test reads it.
    environment.insert("LD_DEBUG", "files");
    const struct {
        const char* photos;
        const char* output;
    } runs[] = {{"jpg", "result.png"}, {"jpg", "result.jpg"}, {"png", "result.png"}};
    for (const auto& run : runs) {
        Project project = ImageProject(4, true);
        project.primaryPath = QFile::encodeName(folder.filePath(QStringLiteral("primary.") + run.photos)).toStdString();
        project.secondaryPath = QFile::encodeName(folder.filePath(QStringLiteral("secondary.") + run.photos)).toStdString();
        // The test converts the photos with its own OpenCV. The codecs loaded here do not matter,
        // since only the loader's output from the child process is examined.
        ASSERT_TRUE(cv::imwrite(project.primaryPath, cv::imread(PrimaryImage())));
        ASSERT_TRUE(cv::imwrite(project.secondaryPath, cv::imread(SecondaryImage())));
        const QString projectPath = WriteFile(QStringLiteral("photos.fotoweld"), ProjectBytes(project));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(FOTOWELD_EXECUTABLE, {"--export", projectPath, folder.filePath(run.output)});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString loaded = QString::fromLocal8Bit(process.readAllStandardError());
        const std::string name = std::string(run.photos) + " to " + run.output;
        EXPECT_EQ(process.exitCode(), 0) << name;
        // The two checks after this one look for names that must be absent, which would prove
        // nothing if the loader had printed no list at all.
        EXPECT_TRUE(loaded.contains("libopencv_core")) << "no list of libraries";
        EXPECT_FALSE(loaded.contains("imgcodecs")) << name;
        EXPECT_FALSE(loaded.contains("fotoweld-opencv-codecs")) << name;
    }
}

} // namespace
} // namespace apptest
