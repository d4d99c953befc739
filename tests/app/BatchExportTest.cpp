#include "tests/app/AppFixture.h"

#include "app/BatchExport.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"
#include "tests/support/CameraMetadata.h"

#include <QFile>
#include <QProcess>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace apptest {
namespace {

using BatchExportTest = AppFixture;

// What Show result, the blur slider and Save result write for the project at `projectPath`.
void SaveThroughTheWindow(CFotoweldApp& application, fw::ScriptedDialogProvider& dialogs,
    const QString& projectPath, int blur, const QString& output)
{
    ASSERT_NE(application.OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = *application.GetMainFrame();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_COMPOSITE));
    frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BLUR)->SetPos(blur);
    ASSERT_TRUE(frame.SendCommand(ID_SLD_BLUR));
    dialogs.AnswerFileDialog(output);
    ASSERT_TRUE(frame.SendCommand(ID_BTN_SAVE_RESULT));
}

TEST_F(BatchExportTest, WritesThePixelsTheWindowSaves)
{
    const QString projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    const QString windowOutput = folder.filePath("window.png");
    const QString exportOutput = folder.filePath("export.png");
    Start();
    SaveThroughTheWindow(*application, *dialogs, projectPath, 30, windowOutput);
    application = std::make_unique<CFotoweldApp>();

    EXPECT_EQ(CBatchExport::Export(*application, {projectPath, exportOutput, 30}), std::nullopt);
    const cv::Mat fromWindow = cv::imread(QFile::encodeName(windowOutput).toStdString(), cv::IMREAD_UNCHANGED);
    const cv::Mat exported = cv::imread(QFile::encodeName(exportOutput).toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(fromWindow.empty());
    ASSERT_EQ(exported.size(), fromWindow.size());
    ASSERT_EQ(exported.type(), fromWindow.type());
    EXPECT_EQ(cv::norm(exported, fromWindow, cv::NORM_INF), 0.0);
    // The peephole shows: the result is neither image alone.
    const cv::Mat primary = cv::imread(PrimaryImage(), cv::IMREAD_COLOR);
    EXPECT_GT(cv::norm(exported, primary, cv::NORM_INF), 0.0);
}

TEST_F(BatchExportTest, ResultsOfTheWindowAndTheExportCarryThePrimarysMetadata)
{
    const testsupport::CameraMetadata camera = testsupport::TestCameraMetadata(1);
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
        EXPECT_EQ(written.pixelWidth, imageWidth) << output.toStdString();
    }
}

struct FailureCase {
    const char* name;
    const char* cause;
};

class BatchExportFailureTest : public AppFixture, public testing::WithParamInterface<FailureCase> {
protected:
    // The project and output of each failure case.
    CBatchExport::Request RequestFor(const std::string& name)
    {
        QString output = folder.filePath("out.png");
        Project project = ImageProject(4, true);
        QByteArray bytes;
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
        }
        if (bytes.isEmpty())
            bytes = ProjectBytes(project);
        return {WriteFile("case.fotoweld", bytes), output, CBatchExport::defaultBlurPercent};
    }
};

TEST_P(BatchExportFailureTest, NamesTheCauseAndWritesNothing)
{
    const CBatchExport::Request request = RequestFor(GetParam().name);
    const std::optional<QString> failure = CBatchExport::Export(*application, request);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(GetParam().cause)) << failure->toStdString();
    EXPECT_FALSE(QFile::exists(request.output));
}

INSTANTIATE_TEST_SUITE_P(Inputs, BatchExportFailureTest,
    testing::Values(FailureCase{"UnreadableProject", "unreadable project"},
        FailureCase{"MissingImage", "missing image"}, FailureCase{"NoMergePossible", "no merge possible"},
        FailureCase{"NoStrokes", "no strokes"}, FailureCase{"CannotWrite", "cannot write"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(BatchExportArguments, AcceptsProjectOutputAndAnOptionalBlurPercent)
{
    const auto parsed = CBatchExport::Parse({"--export", "a.fotoweld", "b.png", "--blur", "30"});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->project, "a.fotoweld");
    EXPECT_EQ(parsed->output, "b.png");
    EXPECT_EQ(parsed->blurPercent, 30);
    EXPECT_EQ(CBatchExport::Parse({"--export", "a.fotoweld", "b.png"})->blurPercent, 50);
    for (const QStringList& wrong : {QStringList{"--export", "a.fotoweld"}, QStringList{"--export", "a", "b", "--blur"},
             QStringList{"--export", "a", "b", "--blur", "101"}, QStringList{"--export", "a", "b", "--size", "3"},
             QStringList{"a", "b", "c"}})
        EXPECT_FALSE(CBatchExport::Parse(wrong).has_value()) << wrong.join(' ').toStdString();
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

    const QString cutPath = WriteFile("cut.fotoweld", ProjectBytes(ImageProject(4, true)).left(9));
    process.start(FOTOWELD_EXECUTABLE, {"--export", cutPath, folder.filePath("no.png")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    EXPECT_EQ(errors.count('\n'), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("unreadable project")) << errors.toStdString();
}

} // namespace
} // namespace apptest
