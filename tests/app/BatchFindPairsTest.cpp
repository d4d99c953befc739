/*
 * Exercises the search for matching point pairs between two photos, both by calling it in process
 * and by starting the built executable. The fixture first writes a warped copy of the test photo,
 * an unrelated image and a text file beside the project, and each test picks its secondary from
 * these. A successful run must write a project that opens again with the same markers; a failed
 * one must give a single line naming the cause and leave what was at the project's path as it was.
 * Other tests drive the same search through the window's commands and the undo history.
 */
#include "tests/app/AppFixture.h"

#include "app/BatchFindPairs.h"
#include "document/ResultOptionsSection.h"
#include "res/Resource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

#include <unistd.h>

namespace apptest {
namespace {

const QString dataPhoto = QStringLiteral(FOTOWELD_TEST_DATA "/chelsea-primary.jpg");

class BatchFindPairsTest : public AppFixture {
protected:
    // A second shot of the test photo (turned, shifted, brighter) and, for the failures, a
    // photo of nothing in particular, written beside the project.
    void SetUp() override
    {
        AppFixture::SetUp();
        const cv::Mat photo = cv::imread(dataPhoto.toStdString(), cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty());
        // Maps points of the primary to the shot, divided by 0.0001x + 1 for a slight perspective.
        // The corner (0, 0) lands on (8, -5), and (100, 0) on (106 / 1.01, 0 / 1.01), about
        // (104.95, 0).
        const cv::Matx33d primaryToSecondary(0.98, -0.05, 8.0, 0.05, 0.98, -5.0, 0.0001, 0.0, 1.0);
        cv::Mat shot;
        // Reflecting at the border fills the strips that the shift uncovers with photo content,
        // where a constant border would add a hard edge that is in neither photo.
        cv::warpPerspective(photo, shot, primaryToSecondary, photo.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
        // Each channel becomes 1.1 times its value plus 6, clamped to the byte range: 100 becomes
        // 116, while 240 would be 270 and stays at 255.
        shot.convertTo(shot, -1, 1.1, 6.0);
        ASSERT_TRUE(cv::imwrite(folder.filePath("second.png").toStdString(), shot));
        cv::Mat unrelated(photo.size(), CV_8UC3);
        // The upper bound of randu is exclusive, so 256 lets the value 255 occur.
        cv::randu(unrelated, 0, 256);
        // The empty size makes OpenCV derive the kernel from the sigma of 2.5. The blur turns
        // single-pixel noise into soft blobs, so the image has structure but none of it matches
        // the photo.
        cv::GaussianBlur(unrelated, unrelated, cv::Size(), 2.5);
        ASSERT_TRUE(cv::imwrite(folder.filePath("unrelated.png").toStdString(), unrelated));
        WriteFile("not-an-image.png", "plain text");
    }
};

std::vector<cv::Point2f> Points(const CImageViewMarker& control)
{
    std::vector<cv::Point2f> points;
    control.GetMarkerPoints(points);
    return points;
}

TEST_F(BatchFindPairsTest, WritesAProjectOfAbsolutePathsAndPairsThatOpensAsMarkers)
{
    const QString project = folder.filePath("pairs.fotoweld");
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process, so it is put back straight after the
    // call, ahead of the first ASSERT: a failing ASSERT returns from the test and would leave
    // later tests in this folder.
    QDir::setCurrent(folder.path()); // the secondary is named relative to here
    const CBatchFindPairs::Outcome outcome =
        CBatchFindPairs::FindPairs(*application, {dataPhoto, "second.png", project});
    QDir::setCurrent(previous);
    ASSERT_TRUE(outcome.written) << outcome.line.toStdString();
    EXPECT_TRUE(outcome.line.contains(" pairs, expected misalignment ")) << outcome.line.toStdString();
    // Copied out now, because the views holding these markers go away with the application that is
    // replaced below.
    const std::vector<cv::Point2f> primaryFound = Points(DualMarker().leftPane->markerControl);
    const std::vector<cv::Point2f> secondaryFound = Points(DualMarker().rightPane->markerControl);

    // With a new application the markers compared below can only come from the file. The
    // assignment constructs the new object before it destroys the old one, so both exist for a
    // moment.
    application = std::make_unique<CFotoweldApp>();
    Start();
    ASSERT_EQ(Document().ReadProject(project), std::nullopt);
    // The current directory is no longer the one the search ran in, so the secondary, given as a
    // bare file name, matches only if the project holds its full path.
    EXPECT_EQ(DualMarker().leftPane->imagePath, QFileInfo(dataPhoto).absoluteFilePath().toStdString());
    EXPECT_EQ(DualMarker().rightPane->imagePath, folder.filePath("second.png").toStdString());
    EXPECT_EQ(Points(DualMarker().leftPane->markerControl), primaryFound);
    EXPECT_EQ(Points(DualMarker().rightPane->markerControl), secondaryFound);
    // Four pairs are the fewest that determine a perspective transform; twelve is the most this
    // test accepts.
    EXPECT_GE(primaryFound.size(), 4u);
    EXPECT_LE(primaryFound.size(), 12u);
    EXPECT_TRUE(ReadFile(project).endsWith(QByteArray(4, '\0') + project::EncodeResultOptions({compose::NewProjectRecipe(), {}})))
        << "no strokes, then a new project's result options";
}

// The window's commands on a project of the same photos: each changes the project once, as
// one step of the history.
TEST_F(BatchFindPairsTest, FindAndRefinePairsMarkTheProjectModified)
{
    Start();
    Project photos;
    photos.primaryPath = dataPhoto.toStdString();
    photos.secondaryPath = folder.filePath("second.png").toStdString();
    ASSERT_NE(application->OpenDocumentFile(WriteFile("photos.fotoweld", ProjectBytes(photos))), nullptr);
    ASSERT_FALSE(Document().IsModified());

    ASSERT_TRUE(Frame().SendCommand(ID_BTN_FIND_PAIRS));
    // A copy, so that it still holds the found pairs after undo has emptied the view and can be
    // compared with what redo brings back.
    const ::MarkerPairs found = DualMarker().GetMarkerPairs();
    EXPECT_GE(found.primary.size(), 4u);
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO)); // one step takes all found pairs back
    EXPECT_TRUE(DualMarker().GetMarkerPairs().primary.empty());
    EXPECT_FALSE(Document().IsModified());
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(DualMarker().GetMarkerPairs().secondary, found.secondary);

    // Saving makes the current state the unmodified one; otherwise the modified state left by the
    // redo would already satisfy the last expectation.
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    ::MarkerPairs displaced = DualMarker().GetMarkerPairs();
    // Moves only the secondary point, by about 1.8 pixels (the root of 1.5² + 1.0²), so the first
    // pair no longer agrees and refining has something to correct.
    displaced.secondary[0] += cv::Point2f(1.5f, 1.0f);
    DualMarker().SetMarkerPairs(displaced);
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_REFINE_PAIRS));
    EXPECT_TRUE(Document().IsModified());
}

// The secondary and project names are relative to the fixture's folder, and cause is the text the
// outcome line must start with. The friend PrintTo is found by argument lookup, so GoogleTest
// reports a case by its name.
struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    const char* secondary;
    const char* project;
    const char* cause;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base next to the one from the fixture.
class BatchFindPairsFailureTest : public BatchFindPairsTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(BatchFindPairsFailureTest, NamesTheCauseAndLeavesAnExistingProject)
{
    const QString project = folder.filePath(GetParam().project);
    const QByteArray before("an earlier project");
    // In the CannotWrite case the folder does not exist, so no earlier project can be placed
    // there. The check at the end splits the same way: the old bytes must remain, or no file may
    // have appeared.
    if (QFileInfo(project).dir().exists())
        WriteFile(GetParam().project, before);

    const CBatchFindPairs::Outcome outcome =
        CBatchFindPairs::FindPairs(*application, {dataPhoto, folder.filePath(GetParam().secondary), project});

    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.line.startsWith(GetParam().cause)) << outcome.line.toStdString();
    EXPECT_FALSE(outcome.line.contains('\n'));
    if (QFileInfo(project).dir().exists())
        EXPECT_EQ(ReadFile(project), before);
    else
        EXPECT_FALSE(QFileInfo::exists(project));
}

// Each case gets one step further than the one before: finding the file, decoding it, matching it,
// writing the result. CannotWrite therefore uses the good second shot, so that only the target
// path can make it fail.
INSTANTIATE_TEST_SUITE_P(Inputs, BatchFindPairsFailureTest,
    testing::Values(FailureCase{"MissingImage", "missing.png", "p.fotoweld", "missing secondary image"},
        FailureCase{"NotAnImage", "not-an-image.png", "p.fotoweld", "cannot read secondary image"},
        FailureCase{"UnrelatedPhotos", "unrelated.png", "p.fotoweld", "no pairs found: "},
        FailureCase{"CannotWrite", "second.png", "no-such-folder/p.fotoweld", "cannot write"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The project is written last, over nothing the run reads and over no device: a photo, or a
// link to /dev/null, is left as it was.
TEST_F(BatchFindPairsTest, NeverWritesOverOneOfItsPhotosOrADevice)
{
    const QString secondary = folder.filePath("second.png");
    const QString deviceLink = folder.filePath("device.fotoweld");
    ASSERT_TRUE(QFile::link("/dev/null", deviceLink));
    const QByteArray photoBytes = ReadFile(secondary);
    const struct {
        QString project;
        const char* reason;
    } cases[] = {{secondary, "is one of the photos being read"}, {deviceLink, "not a regular file"}};
    for (const auto& refused : cases) {
        // Every case starts from a new application, so nothing loaded by the previous run can
        // influence this one.
        application = std::make_unique<CFotoweldApp>();
        const CBatchFindPairs::Outcome outcome =
            CBatchFindPairs::FindPairs(*application, {dataPhoto, secondary, refused.project});
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.line.startsWith("cannot write")) << outcome.line.toStdString();
        EXPECT_TRUE(outcome.line.contains(refused.reason)) << outcome.line.toStdString();
    }
    EXPECT_EQ(ReadFile(secondary), photoBytes);
    // Writing a new file and renaming it over the path would replace the link with a regular file,
    // which this detects.
    EXPECT_TRUE(QFileInfo(deviceLink).isSymLink());
    EXPECT_EQ(QFileInfo("/dev/null").size(), 0);
}

// A photo and a project whose names are not UTF-8 are found and written by their bytes, and
// the project holds the photo's bytes.
TEST_F(BatchFindPairsTest, ExecutableKeepsTheBytesOfNamesThatAreNotUtf8)
{
    const QByteArray here = QFile::encodeName(folder.path());
    // The file is made with the POSIX call because it takes raw bytes: the lone byte E9 is not
    // valid UTF-8 and may not survive a QString. A hard link needs both names on the same file
    // system.
    ASSERT_EQ(link(QFile::encodeName(dataPhoto).constData(), here + "/latin1-\xE9.jpg"), 0);
    QProcess process;
    // The shell's printf builds the names, since QProcess takes its arguments as QString. Octal
    // 351 is 3·64 + 5·8 + 1 = 233, the byte E9; the doubled backslash leaves the escape for printf
    // to read.
    ASSERT_TRUE(RunProgramThroughTheShell(process, "--find-pairs \"$(printf '%s/latin1-\\351.jpg' \"$1\")\" "
                                                   "\"$1/second.png\" \"$(printf '%s/p-\\351.fotoweld' \"$1\")\""));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().contains("/p-\xE9.fotoweld"));
    std::FILE* const project = std::fopen(here + "/p-\xE9.fotoweld", "rb");
    ASSERT_NE(project, nullptr);
    // Only the first 512 bytes are searched, so the primary's path has to lie completely within
    // them.
    char start[512] = {};
    const std::size_t read = std::fread(start, 1, sizeof start, project);
    std::fclose(project);
    EXPECT_TRUE(QByteArray(start, qsizetype(read)).contains(here + "/latin1-\xE9.jpg"));
}

TEST(BatchFindPairsArguments, TakesPrimarySecondaryAndProject)
{
    const auto parsed = CBatchFindPairs::Parse({"--find-pairs", "a.jpg", "b.jpg", "p.fotoweld"});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->primary, "a.jpg");
    EXPECT_EQ(parsed->secondary, "b.jpg");
    EXPECT_EQ(parsed->project, "p.fotoweld");
    // One argument too few, one too many, and the right number behind another option: the count
    // and the option's name are both checked.
    for (const QStringList& wrong : {QStringList{"--find-pairs", "a.jpg", "b.jpg"},
             QStringList{"--find-pairs", "a", "b", "c", "d"}, QStringList{"--export", "a", "b", "c"}})
        EXPECT_FALSE(CBatchFindPairs::Parse(wrong).has_value()) << wrong.join(' ').toStdString();
}

// The executable itself: no window, the outcome as one line, the exit code.
TEST_F(BatchFindPairsTest, ExecutablePrintsOneLineAndExitsByOutcome)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a platform plugin chosen by the environment and without a display, the run succeeds
    // only if the executable needs neither.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    process.setProcessEnvironment(environment);
    const QString project = folder.filePath("run.fotoweld");

    process.start(FOTOWELD_EXECUTABLE, {"--find-pairs", dataPhoto, folder.filePath("second.png"), project});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Trimming removes the closing line break, so any line break still counted would mean a second
    // line.
    const QString success = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    EXPECT_EQ(success.count('\n'), 0) << success.toStdString();
    EXPECT_TRUE(success.contains(" pairs, expected misalignment ")) << success.toStdString();
    const QByteArray written = ReadFile(project);
    EXPECT_FALSE(written.isEmpty());

    // Names the project that the first run wrote, so the failing run has a good file it could
    // damage; its bytes are compared at the end.
    process.start(FOTOWELD_EXECUTABLE, {"--find-pairs", dataPhoto, folder.filePath("unrelated.png"), project});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    const QString failure = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    EXPECT_EQ(failure.count('\n'), 0) << failure.toStdString();
    EXPECT_TRUE(failure.contains("no pairs found")) << failure.toStdString();
    EXPECT_EQ(ReadFile(project), written);
}

} // namespace
} // namespace apptest
