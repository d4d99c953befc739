// A 16-bit pair merged, blended and saved through the window and --export, against a blend of
// the true pixels computed here.

#include "tests/app/AppFixture.h"
#include "tests/app/ResultSaving.h"

#include "app/BatchExport.h"
#include "res/Resource.h"
#include "tests/support/CameraMetadata.h"
#include "tests/support/ZipEntries.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace apptest {
namespace {

constexpr int Width = 96;
constexpr int Height = 64;
// The secondary's pixel (x, y) shows the scene at (x + ShiftX, y + ShiftY): a known warp the
// merge undoes without interpolating, so every error is the session's own.
constexpr int ShiftX = 6;
constexpr int ShiftY = 4;
// The secondary was taken darker: the blend mixes two different values.
constexpr double SecondaryGain = 0.8;

// A real scene at 16 bits, its low bytes full of information: a crop of the cat photo
// enlarged 4 times with cubic interpolation in floating point (values between the 8-bit
// levels), 16-bit B, G, R.
cv::Mat Scene()
{
    const cv::Mat photo = cv::imread(FOTOWELD_TEST_DATA "/chelsea-primary.jpg", cv::IMREAD_COLOR);
    cv::Mat crop;
    photo(cv::Rect(90, 40, (Width + ShiftX) / 4 + 1, (Height + ShiftY) / 4 + 1)).convertTo(crop, CV_32F, 257.0);
    cv::Mat enlarged;
    cv::resize(crop, enlarged, cv::Size(), 4.0, 4.0, cv::INTER_CUBIC);
    cv::Mat scene;
    enlarged(cv::Rect(0, 0, Width + ShiftX, Height + ShiftY)).convertTo(scene, CV_16U);
    return scene;
}

// 16-bit samples as a file of `depth` holds them: 8-bit ones narrowed and rounded.
cv::Mat AtDepth(const cv::Mat& image, int depth)
{
    cv::Mat converted;
    image.convertTo(converted, depth, depth == CV_16U ? 1.0 : 1.0 / 257.0);
    return converted;
}

cv::Mat Widened(const cv::Mat& image)
{
    cv::Mat wide;
    image.convertTo(wide, CV_64F, image.depth() == CV_16U ? 1.0 : 257.0);
    return wide;
}

struct DepthCase {
    const char* name;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
    int primaryDepth;
    int secondaryDepth;
    const char* extension;
    int resultDepth;
    double meanTolerance; // in the result's units, where the secondary shows
    bool carriesMetadata = true;
};

class SixteenBitPairTest : public AppFixture {
protected:
    // Writes the pair at these depths and a project that pairs them by the known shift; its path.
    QString WritePair(int primaryDepth, int secondaryDepth)
    {
        const cv::Mat scene = Scene();
        primary = AtDepth(scene(cv::Rect(0, 0, Width, Height)), primaryDepth);
        cv::Mat darker;
        scene(cv::Rect(ShiftX, ShiftY, Width, Height)).convertTo(darker, CV_16U, SecondaryGain);
        secondary = AtDepth(darker, secondaryDepth);
        EXPECT_TRUE(cv::imwrite(PrimaryImage(), primary));
        EXPECT_TRUE(cv::imwrite(SecondaryImage(), secondary));
        Project project = ImageProject(0, true);
        for (const Point& point : MarkerPairs(6)) {
            project.secondaryMarkers.push_back({point.x - ShiftX, point.y - ShiftY});
            project.primaryMarkers.push_back(point);
        }
        return WriteFile("deep.fotoweld", ProjectBytes(project));
    }

    cv::Mat primary;
    cv::Mat secondary;
};

class SixteenBitSessionTest : public SixteenBitPairTest, public testing::WithParamInterface<DepthCase> {};

// The result blends the photos' own samples through the weight the recipe gave each pixel:
// the primary's where it shows alone (its low bytes kept), the blend of both within the
// peephole, and carries the primary's metadata as an 8-bit result does; the window and
// --export write the same file.
TEST_P(SixteenBitSessionTest, TheResultIsTheBlendOfTheTruePixelsAtThePrimarysDepth)
{
    const DepthCase& c = GetParam();
    const QString projectPath = WritePair(c.primaryDepth, c.secondaryDepth);
    const testsupport::CameraMetadata camera = testsupport::TestCameraMetadata(1);
    testsupport::WriteCameraMetadata(PrimaryImage(), camera);
    const QString windowOutput = folder.filePath(QStringLiteral("window.") + QLatin1String(c.extension));
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    const cv::Mat weight = application->pViewComposite->GetResult().mask.clone();
    ASSERT_TRUE(SaveResultThroughWindow(Frame(), *dialogs, windowOutput));

    const cv::Mat saved = cv::imread(QFile::encodeName(windowOutput).toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(saved.type(), CV_MAKETYPE(c.resultDepth, 3));
    // The true secondary in the primary's frame, where it overlaps, blended by the weight.
    const cv::Rect overlap(ShiftX, ShiftY, Width - ShiftX, Height - ShiftY);
    cv::Mat trueSecondary = Widened(primary);
    Widened(secondary)(cv::Rect(0, 0, overlap.width, overlap.height)).copyTo(trueSecondary(overlap));
    cv::Mat alpha;
    cv::cvtColor(weight, alpha, cv::COLOR_GRAY2BGR);
    alpha.convertTo(alpha, CV_64F, 1.0 / 255.0);
    const cv::Mat blend = Widened(primary).mul(cv::Scalar::all(1.0) - alpha) + trueSecondary.mul(alpha);
    cv::Mat error;
    cv::absdiff(Widened(saved) * (c.resultDepth == CV_16U ? 1.0 : 1.0 / 257.0),
                blend * (c.resultDepth == CV_16U ? 1.0 : 1.0 / 257.0), error);
    const cv::Mat shows = weight > 0;
    ASSERT_GT(cv::countNonZero(shows & (weight < 255)), 0) << "no pixel mixes the photos";
    const cv::Scalar meanError = cv::mean(error(overlap), shows(overlap));
    EXPECT_LE(std::max({meanError[0], meanError[1], meanError[2]}), c.meanTolerance);
    error.setTo(cv::Scalar::all(0), shows);
    EXPECT_LE(cv::norm(error, cv::NORM_INF), 0.5) << "the primary alone";
    if (c.carriesMetadata) {
        const testsupport::CameraMetadata written =
            testsupport::ReadCameraMetadata(QFile::encodeName(windowOutput).toStdString());
        EXPECT_EQ(written.iccProfile, camera.iccProfile);
        EXPECT_EQ(written.model, camera.model);
        EXPECT_EQ(written.pixelWidth, Width);
    }

    application = std::make_unique<CFotoweldApp>();
    const QString exportOutput = folder.filePath(QStringLiteral("export.") + QLatin1String(c.extension));
    ASSERT_EQ(CBatchExport::Export(*application, {projectPath, exportOutput}), std::nullopt);
    const cv::Mat exported = cv::imread(QFile::encodeName(exportOutput).toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(exported.type(), saved.type());
    EXPECT_EQ(cv::norm(exported, saved, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, SixteenBitSessionTest,
    testing::Values(DepthCase{"SixteenBitPng", CV_16U, CV_16U, "png", CV_16U, 64.0},
                    DepthCase{"SixteenBitTiff", CV_16U, CV_16U, "tif", CV_16U, 64.0},
                    // An 8-bit file takes the high bytes, rounded.
                    DepthCase{"SixteenBitPairToBmp", CV_16U, CV_16U, "bmp", CV_8U, 0.5, false},
                    DepthCase{"EightBitSecondaryWidened", CV_16U, CV_8U, "png", CV_16U, 64.0},
                    DepthCase{"SixteenBitSecondaryOfAnEightBitPrimary", CV_8U, CV_16U, "png", CV_8U, 0.5}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

using SixteenBitLayersTest = SixteenBitPairTest;

// GIMP and Krita get the merge at 16 bits: the primary layer is the primary photo to the
// last bit, the secondary layer 16-bit with its alpha, the merged image the PNG result.
TEST_F(SixteenBitLayersTest, AnOpenRasterResultOfASixteenBitPairHasSixteenBitLayers)
{
    const QString projectPath = WritePair(CV_16U, CV_16U);
    application = std::make_unique<CFotoweldApp>();
    ASSERT_EQ(CBatchExport::Export(*application, {projectPath, folder.filePath("result.png")}), std::nullopt);
    ASSERT_EQ(CBatchExport::ExportFromStarted(*application, {projectPath, folder.filePath("result.ora")}),
        std::nullopt);
    const std::vector<testsupport::ZipEntry> entries = testsupport::ReadZipEntries(ReadFile(folder.filePath("result.ora")));
    const auto layer = [&](const char* name) {
        const testsupport::ZipEntry* entry = testsupport::FindZipEntry(entries, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry ? cv::imdecode(std::vector<uchar>(entry->bytes.begin(), entry->bytes.end()), cv::IMREAD_UNCHANGED)
                     : cv::Mat();
    };
    const cv::Mat result = cv::imread(QFile::encodeName(folder.filePath("result.png")).toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(result.type(), CV_16UC3);
    EXPECT_EQ(cv::norm(layer("mergedimage.png"), result, cv::NORM_INF), 0);
    const cv::Mat bottom = layer("data/primary.png");
    ASSERT_EQ(bottom.type(), CV_16UC3);
    EXPECT_EQ(cv::norm(bottom, primary, cv::NORM_INF), 0);
    EXPECT_EQ(layer("data/secondary.png").type(), CV_16UC4);
}

} // namespace
} // namespace apptest
