// The user's work across the commands that replace what it was made on: merging again,
// choosing a photo again, and choosing a photo that a project could not find.

#include "tests/app/AppFixture.h"
#include "tests/app/MouseInput.h"

#include "res/Resource.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>

namespace apptest {
namespace {

// Shared ground for the tests that swap photos. Helpers taking a flag mean the primary, in the
// left pane, when it is true and the secondary, in the right pane, when it is false.
class PhotoChoiceTest : public AppFixture {
protected:
    CViewMarker& Pane(bool primary) const { return *(primary ? DualMarker().leftPane : DualMarker().rightPane); }
    std::size_t MarkerCount(bool primary) const { return Pane(primary).markerControl.GetMarkers().size(); }
    // Reads the strokes held by the crossfade view, which the tests look at in the marking step;
    // after a merge they read those of the crossfade control instead.
    const std::vector<PeepholeStroke>& Strokes() const { return application->pViewCrossfade->GetStrokes(); }

    // Questions asked while opening are cleared, so the messages a test counts later come from its
    // own commands.
    void Open(const Project& project)
    {
        ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(project))), nullptr);
        dialogs->ClearQuestions();
    }

    // The answer has to be waiting before the command is sent, because the command asks for the
    // file while it runs.
    void Choose(bool primary, const std::string& path)
    {
        dialogs->AnswerFileDialog(QString::fromStdString(path));
        ASSERT_TRUE(Frame().SendCommand(primary ? ID_BTN_PRIMARY : ID_BTN_SECONDARY));
    }

    // Start and end differ, so the drag sends a press, eight moves and a release around the middle
    // of the control.
    void PaintStroke()
    {
        const QPoint centre = CrossfadeControl().rect().center();
        Drag(CrossfadeControl(), Qt::RightButton, centre - QPoint(30, 10), centre + QPoint(30, 10));
    }

    // A third photo, of another size: its pixels are not those of the other two.
    std::string OtherImage() const
    {
        const std::string path = QFile::encodeName(folder.filePath("other.png")).toStdString();
        cv::imwrite(path, cv::Mat(40, 60, CV_8UC3, cv::Scalar(30, 90, 150)));
        return path;
    }
};

TEST_F(PhotoChoiceTest, UndoMergeThenMergeShowsThePeepholeAgainAndKeepsTheHistory)
{
    Start();
    Open(ImageProject(4, true));
    PaintStroke();
    const std::vector<PeepholeStroke> painted = CrossfadeControl().GetStrokes();
    // Each of the nine events adds one entry and the release adds none.
    ASSERT_EQ(painted.size(), TwoStrokes().size() + 9); // a press and eight moves

    // Goes back and merges again with the same photos and pairs, so nothing the strokes depend on
    // has changed.
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_MERGE));

    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), painted);
    // Row 32, column 40: the mask itself must be painted again, not just the list of strokes
    // restored.
    EXPECT_EQ(CrossfadeControl().GetPeephole().at<uchar>(32, 40), 255);
    Frame().RefreshCommandStates();
    EXPECT_TRUE(Enabled(ID_BTN_COMPOSITE));
    ASSERT_TRUE(Enabled(ID_EDIT_UNDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    // One undo removes all nine entries of the drag, and the second merge has neither emptied the
    // history nor put a step of its own on top.
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
}

TEST_F(PhotoChoiceTest, AnotherPrimaryPhotoTakesThePeepholeWithItAsOneStepThatUndoBringsBack)
{
    Start();
    Open(ImageProject(4, true));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));

    Choose(true, OtherImage());

    EXPECT_TRUE(Strokes().empty());
    // Markers count in pairs, so a new photo on one side empties the other side as well.
    EXPECT_EQ(MarkerCount(true), 0u);
    EXPECT_EQ(MarkerCount(false), 0u);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains("peephole")) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains("Ctrl+Z")) << Messages()[0].toStdString();
    EXPECT_EQ(Document().GetUndoHistory().undoText(), "Primary photo and its peephole");

    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    // The path and the image are checked separately: the other photo is 60 pixels wide, so a path
    // restored without its pixels would show in the width.
    EXPECT_EQ(Pane(true).imagePath, PrimaryImage());
    EXPECT_EQ(Pane(true).markerControl.GetImageWidth(), std::uint32_t(ImageWidth));
    EXPECT_EQ(MarkerCount(true), 4u);
    EXPECT_EQ(MarkerCount(false), 4u);
    EXPECT_EQ(Strokes(), TwoStrokes());
    // Undo restores the work but does not move on to the crossfade; the user merges again from
    // here.
    EXPECT_EQ(application->currentStep, StepMarking);
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_MERGE));
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());

    // The merge sent since the undo must have left the redo step in place. Redo then leads from
    // the crossfade back to marking.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(Pane(true).imagePath, OtherImage());
    EXPECT_TRUE(Strokes().empty());
    EXPECT_EQ(application->currentStep, StepMarking);
    EXPECT_FALSE(CrossfadeControl().HasImage()); // the merge was made from the photo that went
}

TEST_F(PhotoChoiceTest, AnotherSecondaryPhotoKeepsThePeepholeAndUndoBringsThePairsBack)
{
    Start();
    Open(ImageProject(4, true));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));

    Choose(false, OtherImage());

    // The pairs go, as with a new primary, but the strokes stay, and since no painting is lost
    // there is no message.
    EXPECT_EQ(MarkerCount(true), 0u);
    EXPECT_EQ(Strokes(), TwoStrokes());
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Pane(false).imagePath, SecondaryImage());
    EXPECT_EQ(MarkerCount(true), 4u);
    EXPECT_EQ(MarkerCount(false), 4u);
    // Each pane shows the labels the pairs give now, the primary's too.
    for (const bool primary : {true, false}) {
        CImageViewMarker& control = Pane(primary).markerControl;
        // The frame as presented is taken first, then the scene is drawn afresh. If the two
        // differ, the pane was still showing labels from before the undo.
        const QImage shown = control.PresentedFrame();
        control.DrawScene();
        EXPECT_EQ(control.PresentedFrame(), shown) << primary;
    }
}

TEST_F(PhotoChoiceTest, ThePanesOwnFileChosenAgainKeepsEveryPairAndChangesNothing)
{
    Start();
    Open(ImageProject(4, true));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));
    // Both sides in turn on the same open project, so the second choice also shows that the first
    // left everything intact.
    for (const bool primary : {true, false}) {
        Choose(primary, primary ? PrimaryImage() : SecondaryImage());
        EXPECT_EQ(MarkerCount(true), 4u) << primary;
        EXPECT_EQ(MarkerCount(false), 4u) << primary;
        EXPECT_EQ(Strokes(), TwoStrokes()) << primary;
    }
    // Nothing changed, so no step may have been recorded.
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_MERGE));
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
}

// A project whose photo is missing keeps that pane's markers; choosing the photo, wherever it
// is now, makes the pairs and the peephole work again.
class RelinkTest : public PhotoChoiceTest, public testing::WithParamInterface<bool> {};

TEST_P(RelinkTest, ChoosingTheMissingPhotoKeepsItsMarkersAndThePairsAndPeepholeWorkAgain)
{
    const bool primary = GetParam();
    Start();
    Project project = ImageProject(4, true);
    (primary ? project.primaryPath : project.secondaryPath) = folder.filePath("moved.png").toStdString();
    Open(project);
    // The starting point: no image in the pane, yet its four markers are there. Choosing a photo
    // must tell this case from replacing one, which would drop the pairs.
    ASSERT_FALSE(Pane(primary).markerControl.HasImage());
    ASSERT_EQ(MarkerCount(primary), 4u);

    Choose(primary, primary ? PrimaryImage() : SecondaryImage());

    EXPECT_EQ(MarkerCount(true), 4u);
    EXPECT_EQ(MarkerCount(false), 4u);
    EXPECT_TRUE(Messages().isEmpty());
    Frame().RefreshCommandStates();
    ASSERT_TRUE(Enabled(ID_BTN_MERGE));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_MERGE));
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
    // The file saved now equals that of a project which never lost its photo: the chosen path
    // replaces the missing one, and markers and strokes are unchanged to the byte.
    EXPECT_EQ(SaveAs("relinked.fotoweld"), ProjectBytes(ImageProject(4, true)));
}

// Names the two runs by the pane whose photo is missing, instead of by number.
INSTANTIATE_TEST_SUITE_P(Panes, RelinkTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Primary" : "Secondary"; });

} // namespace
} // namespace apptest
