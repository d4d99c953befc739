// Align locally from --export and the window: the secondary follows a scene whose near half
// moved against its far half, both ways give the same pixels, and photos the flow cannot
// follow are aligned by the marker pairs alone, with the reason in the log.

#include "tests/app/AppFixture.h"
#include "tests/app/ResultSaving.h"

#include "app/BatchExport.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace apptest {
namespace {

// Paths go through QFile::encodeName because OpenCV takes the file system's byte encoding, not a
// QString. IMREAD_COLOR gives three 8-bit channels whatever the file holds, so results compare
// directly with the primary. An unreadable file gives an empty matrix, not an exception.
cv::Mat Read(const QString& path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
}

// The test photo at the fixture's size.
cv::Mat Photo()
{
    cv::Mat photo;
    // Marker and stroke coordinates are given in pixels of the fixture's size, so the photo has to
    // be brought to it. INTER_AREA averages the source pixels when shrinking, which avoids
    // aliasing that could disturb the flow.
    cv::resize(cv::imread(FOTOWELD_TEST_DATA "/chelsea-primary.jpg", cv::IMREAD_COLOR), photo,
               {AppFixture::ImageWidth, AppFixture::ImageHeight}, 0.0, 0.0, cv::INTER_AREA);
    return photo;
}

// The same scene from a camera moved sideways: the upper half, nearer, shifts 2 pixels more
// than the lower half, which the equal marker pairs align.
cv::Mat WithParallax(const cv::Mat& primary)
{
    // The clone keeps the caller's matrix untouched; the lower half stays identical to the
    // primary.
    cv::Mat secondary = primary.clone();
    const int half = primary.rows / 2;
    // This header shares its pixels with the clone. The warp's output has the same size and type,
    // so OpenCV writes into the clone instead of allocating a new matrix.
    cv::Mat upper = secondary.rowRange(0, half);
    // The matrix maps x to x + 2, so the pixel at column 10 comes from column 8. Columns 0 and 1
    // have no source and repeat column 0. Reading from the primary keeps source and destination
    // apart.
    cv::warpAffine(primary.rowRange(0, half), upper, cv::Matx23d(1, 0, 2, 0, 1, 0), upper.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    return secondary;
}

class AlignLocallyTest : public AppFixture {
protected:
    // Replaces the pictures that SetUp wrote under the same names, then writes a project with four
    // marker pairs and both strokes. The markers are equal in both photos, so the pairs alone
    // cannot take up the shift of the upper half.
    void WritePhotos(const cv::Mat& secondary)
    {
        ASSERT_TRUE(cv::imwrite(PrimaryImage(), primary));
        ASSERT_TRUE(cv::imwrite(SecondaryImage(), secondary));
        projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    }

    // The result of the project with the peephole's edge left hard.
    cv::Mat Exported(const QString& name, bool alignLocally)
    {
        // Each export gets a fresh application, which replaces the one a test may have started.
        // Window work has to be finished before the first call.
        application = std::make_unique<CFotoweldApp>();
        CBatchExport::Request request{projectPath, folder.filePath(name), 0};
        request.alignLocally = alignLocally;
        // An empty optional means the export reported no error. A function that returns a value
        // cannot use ASSERT, so a failure is recorded and the read still follows.
        EXPECT_EQ(CBatchExport::Export(*application, request), std::nullopt);
        return Read(request.output);
    }

    // Mean level difference to the primary over the peephole's upper rows, where the nearer
    // half shows.
    double UpperEdgeError(const cv::Mat& result) const
    {
        cv::Mat difference;
        cv::absdiff(result, primary, difference);
        // Covers rows 23 to 29 over the full width, including columns outside the peephole. The
        // value therefore only makes sense relative to another result of the same project. Channel
        // means of 3, 6 and 9 would give 6.
        const cv::Scalar mean = cv::mean(difference.rowRange(23, 30));
        return (mean[0] + mean[1] + mean[2]) / 3.0;
    }

    // Built anew for each test, as GoogleTest creates one fixture object per test.
    const cv::Mat primary = Photo();
    QString projectPath;
};

TEST_F(AlignLocallyTest, CheckBoxChangesThePreviewAndGivesTheExportsPixelsWhichLineUpTheNearerHalf)
{
    WritePhotos(WithParallax(primary));
    // The window first: an export answers its own dialogs from then on.
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = Frame();
    EXPECT_TRUE(Enabled(ID_BTN_ALIGN_LOCALLY));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 0) << "off by default";
    const QImage before = CrossfadeControl().PresentedFrame();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_ALIGN_LOCALLY));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 1);
    EXPECT_NE(CrossfadeControl().PresentedFrame(), before) << "the preview shows the secondary aligned locally";
    EXPECT_TRUE(Messages().isEmpty());

    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    EXPECT_FALSE(Enabled(ID_BTN_ALIGN_LOCALLY)) << "the shown result was made with the box as it is";
    // Blur 0 matches the request in Exported; a soft edge here would break the exact comparison at
    // the end.
    Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BLUR)->SetPos(0);
    ASSERT_TRUE(Frame().SendCommand(ID_SLD_BLUR));
    ASSERT_TRUE(SaveResultThroughWindow(Frame(), *dialogs, folder.filePath("window.png")));

    const cv::Mat plain = Exported("plain.png", false);
    const cv::Mat aligned = Exported("aligned.png", true);
    // Being merely different is not enough: local alignment must at least halve the error of the
    // export by marker pairs.
    EXPECT_LT(UpperEdgeError(aligned), 0.5 * UpperEdgeError(plain));
    // NORM_INF is the largest difference in any channel of any pixel, so one channel off by one
    // level would already give 1. PNG is lossless and adds no difference of its own.
    EXPECT_EQ(cv::norm(Read(folder.filePath("window.png")), aligned, cv::NORM_INF), 0.0);
}

TEST_F(AlignLocallyTest, EachToggleIsAnUndoStepThatTakesThePreviewWithIt)
{
    WritePhotos(WithParallax(primary));
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = Frame();
    const QImage homography = CrossfadeControl().PresentedFrame();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_ALIGN_LOCALLY));
    const QImage local = CrossfadeControl().PresentedFrame();
    // Fatal, because with two equal frames the undo and redo checks below would pass without
    // proving anything.
    ASSERT_NE(local, homography);
    EXPECT_TRUE(Document().IsModified());

    ASSERT_TRUE(frame.SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 0);
    EXPECT_EQ(CrossfadeControl().PresentedFrame(), homography);
    ASSERT_TRUE(frame.SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 1);
    EXPECT_EQ(CrossfadeControl().PresentedFrame(), local);
}

TEST_F(AlignLocallyTest, AProjectSavedWithItOpensWithTheBoxSetAndThePreviewAligned)
{
    WritePhotos(WithParallax(primary));
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    EXPECT_EQ(Frame().QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 0) << "a project without it";
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_ALIGN_LOCALLY));
    const QImage local = CrossfadeControl().PresentedFrame();
    SaveAs("aligned.fotoweld");

    // Opening the first project in between clears the box, so the state seen after the next
    // opening must come from the saved file and not from the session.
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    EXPECT_EQ(Frame().QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 0);
    ASSERT_NE(application->OpenDocumentFile(folder.filePath("aligned.fotoweld")), nullptr);
    EXPECT_EQ(Frame().QueryCommandState(ID_BTN_ALIGN_LOCALLY).GetCheck(), 1);
    EXPECT_EQ(CrossfadeControl().PresentedFrame(), local);
}

TEST_F(AlignLocallyTest, PhotosTheFlowCannotFollowAreAlignedByThePairsAloneAndTheLogSaysWhy)
{
    cv::Mat noise(primary.size(), CV_8UC3);
    // The fixed seed gives the same noise in every run. The upper bound is exclusive, so levels
    // run from 20 to 229, with no relation to the primary.
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(20), cv::Scalar::all(230));
    WritePhotos(noise);
    const cv::Mat plain = Exported("plain.png", false);
    // Created after the plain export, so the line looked for below belongs to the export that
    // asked for local alignment.
    LogCapture log;
    const cv::Mat aligned = Exported("aligned.png", true);
    EXPECT_EQ(cv::norm(aligned, plain, cv::NORM_INF), 0.0);
    // Contains compares whole entries, so the wording must match the complete logged line, not a
    // part of it.
    EXPECT_THAT(log.Lines(), testing::Contains("AlignLocally() - the optical flow finds no common scene in the photos - "
                                               "aligned by the marker pairs alone"));
}

TEST_F(AlignLocallyTest, TheWindowTellsOnceAMergeThatTheMarkerPairsAloneAlign)
{
    cv::Mat noise(primary.size(), CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(20), cv::Scalar::all(230));
    WritePhotos(noise);
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_ALIGN_LOCALLY));
    // Fatal, since front() below needs a non-empty list.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().front().startsWith("Align locally could not follow the scene")) << Messages().front().toStdString();
    // The merge meets the same photos again, yet the message count must not grow.
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    EXPECT_EQ(Messages().size(), 1) << "told once";
}

// Needs no fixture, as only the argument parser runs. Giving the option twice makes the whole
// parse fail instead of counting as on.
TEST(AlignLocallyArguments, OffUnlessGivenOnce)
{
    EXPECT_FALSE(CBatchExport::Parse({"--export", "a.fotoweld", "b.png"})->alignLocally);
    EXPECT_TRUE(CBatchExport::Parse({"--export", "a.fotoweld", "b.png", "--align-locally", "--blur", "3"})->alignLocally);
    EXPECT_FALSE(CBatchExport::Parse({"--export", "a", "b", "--align-locally", "--align-locally"}).has_value());
}

} // namespace
} // namespace apptest
