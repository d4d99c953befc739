/*
 * Exercises the editing tools through the main frame: brush size, linked views, the difference
 * view, and nudging or deleting markers by key. ToolCommandsTest works on the application that its
 * workflow base class assembles, while MarkerKeysTest starts the full application and opens a
 * project file, so that undo can be followed back to the opened state. Key presses are sent to the
 * frame and not to a view, so the frame decides which control or marker they act on.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/WorkflowFixture.h"

#include "controls/BrushSize.h"
#include "platform/framework/Application.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/Constants.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

class ToolCommandsTest : public WorkflowFixture {
protected:
    // sendEvent delivers the key at once, so its effect can be checked as soon as this returns. No
    // key release is sent.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(frame, &down);
    }

    // Brings the project to the crossfade step: both images and four pairs have to be there before
    // the merge command. A failed assertion leaves only this helper, not the test that called it.
    void Merge()
    {
        OpenImages();
        AddPairsUpTo(4);
        ASSERT_TRUE(frame->SendCommand(ID_BTN_MERGE));
        Idle();
    }

    fw::RibbonSlider& BrushSlider() { return *frame->GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BRUSH); }

    // The width of the stroke a right click at the control's centre paints now.
    float PaintedWidth()
    {
        // The click adds a stroke, so the newest one is at the back of the list. Each call
        // therefore leaves one more stroke in the control.
        Click(Crossfade(), Qt::RightButton, Crossfade().rect().center());
        return Crossfade().GetStrokes().back().width;
    }
};

TEST_F(ToolCommandsTest, BracketKeysResizeTheBrushThatPaintsAndTheSliderAndSettingsFollow)
{
    Merge();
    // Stroke widths are kept in image pixels while the brush has a size on screen, so each
    // expected width is the brush size divided by the zoom. At a zoom of 2, a brush of 50 paints a
    // stroke 25 wide.
    const float zoom = float(Crossfade().GetZoom());
    EXPECT_FLOAT_EQ(PaintedWidth(), 50.0f / zoom);

    // One press grows the brush by a quarter: 50 * 1.25 = 62.5.
    Press(Qt::Key_BracketRight);
    EXPECT_FLOAT_EQ(PaintedWidth(), 62.5f / zoom);
    EXPECT_EQ(BrushSlider().GetPos(), imageview::BrushSliderPosition(62.5f));
    // The setting is a whole number, so 62.5 is stored rounded up as 63.
    EXPECT_EQ(fw::Application::Get()->GetInt(QStringLiteral("BrushSize"), 0), 63);

    // Two presses divide by 1.25 twice: 62.5 goes to 50 and then to 40.
    Press(Qt::Key_BracketLeft);
    Press(Qt::Key_BracketLeft);
    EXPECT_FLOAT_EQ(PaintedWidth(), 40.0f / zoom);
    // Without a lower limit, thirty more presses would shrink 40 to about 0.05, so this reaches
    // the minimum and stays there.
    for (int i = 0; i < 30; ++i)
        Press(Qt::Key_BracketLeft);
    EXPECT_FLOAT_EQ(PaintedWidth(), imageview::MinBrushSize / zoom);
    EXPECT_EQ(BrushSlider().GetPos(), 0);
}

TEST_F(ToolCommandsTest, TheSliderSetsTheBrushAndTheKeysOnlyActWhilePainting)
{
    // In the marking step the keys do nothing.
    Press(Qt::Key_BracketRight);
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::DefaultBrushSize);
    EXPECT_FALSE(Enabled(ID_SLD_BRUSH));

    Merge();
    EXPECT_TRUE(Enabled(ID_SLD_BRUSH));
    BrushSlider().setValue(imageview::BrushSliderSteps); // as the user drags it
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::MaxBrushSize);
    EXPECT_EQ(fw::Application::Get()->GetInt(QStringLiteral("BrushSize"), 0), 400);
}

TEST_F(ToolCommandsTest, LinkedViewsFollowByRelativePositionThenThroughThePairs)
{
    OpenImages();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_LINK_VIEWS));
    Idle();
    EXPECT_EQ(Checked(ID_BTN_LINK_VIEWS), 1);

    // 240 x 160 and 210 x 140: the secondary's pixels are 7/8 of the primary's.
    Primary().SetZoom(Primary().GetMinZoom() * 4.0, true);
    Primary().SetPanOffsetFade(100.0f, 60.0f);
    const imageview::ViewPlace left = Primary().GetViewPlace();
    imageview::ViewPlace right = Secondary().GetViewPlace();
    // Positions scale by 210 / 240 = 7/8 and the zoom by the inverse, so both panes show the same
    // part of the scene at the same size on screen. A left x of 80 puts the right pane at 70.
    EXPECT_NEAR(right.x, left.x * 7.0f / 8.0f, 0.01f);
    EXPECT_NEAR(right.y, left.y * 7.0f / 8.0f, 0.01f);
    EXPECT_NEAR(right.zoom, left.zoom * 8.0 / 7.0, 1e-6);

    // Four pairs whose secondary points lie 6 pixels right of and 4 above where the relative
    // position puts them: the views now follow that shift, both ways.
    AddPairsUpTo(4);
    MarkerPairs pairs = DualMarker().GetMarkerPairs();
    for (cv::Point2f& point : pairs.secondary)
        point += cv::Point2f(6.0f, -4.0f);
    DualMarker().SetMarkerPairs(pairs);
    Primary().SetPanOffsetFade(110.0f, 70.0f);
    const imageview::ViewPlace moved = Primary().GetViewPlace();
    right = Secondary().GetViewPlace();
    // The shift is added after scaling: a left x of 80 gives 80 * 7 / 8 + 6 = 76.
    EXPECT_NEAR(right.x, moved.x * 7.0f / 8.0f + 6.0f, 0.05f);
    EXPECT_NEAR(right.y, moved.y * 7.0f / 8.0f - 4.0f, 0.05f);

    Secondary().SetPanOffsetFade(90.0f, 50.0f);
    const imageview::ViewPlace back = Primary().GetViewPlace();
    right = Secondary().GetViewPlace();
    // The way back takes the shift off before scaling: 76 gives (76 - 6) * 8 / 7 = 80.
    EXPECT_NEAR(back.x, (right.x - 6.0f) * 8.0f / 7.0f, 0.05f);
    EXPECT_NEAR(back.y, (right.y + 4.0f) * 8.0f / 7.0f, 0.05f);

    // Unlinked, each pane keeps its own view.
    ASSERT_TRUE(frame->SendCommand(ID_BTN_LINK_VIEWS));
    Primary().SetPanOffsetFade(80.0f, 60.0f);
    // `right` was read before the link was switched off, so an equal x shows that the secondary
    // stayed where it was.
    EXPECT_FLOAT_EQ(Secondary().GetViewPlace().x, right.x);
}

TEST_F(ToolCommandsTest, DifferenceIsAViewOfTheCrossfadeStepOnly)
{
    EXPECT_FALSE(Enabled(ID_BTN_DIFFERENCE));
    Merge();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_DIFFERENCE));
    Idle();
    EXPECT_TRUE(Crossfade().ShowsDifference());
    EXPECT_EQ(Checked(ID_BTN_DIFFERENCE), 1);
    EXPECT_FALSE(Crossfade().HasStrokes());

    ASSERT_TRUE(frame->SendCommand(ID_BTN_DIFFERENCE));
    Idle();
    EXPECT_FALSE(Crossfade().ShowsDifference());
    EXPECT_EQ(Checked(ID_BTN_DIFFERENCE), 0);
}

TEST_F(ToolCommandsTest, TheRememberedSizeIsRestoredAtStart)
{
    // Writing the setting and restoring it on the existing frame takes the place of a restart.
    fw::Application::Get()->WriteInt(QStringLiteral("BrushSize"), 120);
    frame->RestoreSettings();
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), 120.0f);
    EXPECT_EQ(BrushSlider().GetPos(), imageview::BrushSliderPosition(120.0f));

    fw::Application::Get()->WriteInt(QStringLiteral("BrushSize"), 100000); // edited by hand
    frame->RestoreSettings();
    // A stored value out of range is limited when it is restored, so the brush gets the maximum
    // and not 100000.
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::MaxBrushSize);
}

TEST_F(ToolCommandsTest, ArrowKeysDoNothingWithoutASelectedMarker)
{
    OpenImages();
    AddPairsUpTo(1);
    // Cleared explicitly, so the test does not depend on what adding a pair leaves selected.
    Primary().DeselectAllMarkers();
    // A copy, because a reference into the list would follow any move and compare equal to itself.
    const Marker before = Primary().GetMarkers()[0];
    Press(Qt::Key_Right);
    EXPECT_FLOAT_EQ(Primary().GetMarkers()[0].x, before.x);
    EXPECT_FALSE(Enabled(ID_BTN_NUDGE_FIRST));
}

// The marking step of a started application with a project of four pairs on small images,
// the last pair selected, and the project's undo history.
class MarkerKeysTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Start();
        const QString path = WriteFile(QStringLiteral("pairs.fotoweld"), apptest::ProjectBytes(ImageProject(4, false)));
        ASSERT_NE(application->OpenDocumentFile(path), nullptr);
        // Index 3 is the last of the four pairs. It is selected in both panes, so the active pane
        // alone decides which of the two markers an arrow key moves.
        Primary().SelectMarker(3);
        Secondary().SelectMarker(3);
        // Refreshed after selecting, so that commands which depend on a selected marker are up to
        // date before the first key arrives.
        Frame().RefreshCommandStates();
    }

    CImageViewMarker& Primary() const { return DualMarker().leftPane->markerControl; }
    CImageViewMarker& Secondary() const { return DualMarker().rightPane->markerControl; }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&Frame(), &down);
    }
};

TEST_F(MarkerKeysTest, ArrowKeysNudgeTheSelectedMarkerOfTheActivePaneAndARunIsOneUndoStep)
{
    const Marker primaryBefore = Primary().GetMarkers()[3];
    const Marker before = Secondary().GetMarkers()[3];
    Frame().SetActiveView(DualMarker().rightPane, true);

    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    Press(Qt::Key_Up);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    const Marker after = Secondary().GetMarkers()[3];
    // A plain arrow moves by 1 pixel and one with Shift by 0.1. Two Rights and a Shift+Left give 2
    // - 0.1 = 1.9 in x; Up and Shift+Down give -1 + 0.1 = -0.9 in y, which grows downwards.
    EXPECT_FLOAT_EQ(after.x, before.x + 2.0f - 0.1f);
    EXPECT_FLOAT_EQ(after.y, before.y - 1.0f + 0.1f);
    EXPECT_FLOAT_EQ(Primary().GetMarkers()[3].x, primaryBefore.x); // the partner stays

    // Nudging the primary's marker is a run of its own.
    Frame().SetActiveView(DualMarker().leftPane, true);
    Press(Qt::Key_Down);
    EXPECT_FLOAT_EQ(Primary().GetMarkers()[3].y, primaryBefore.y + 1.0f);

    // The first undo takes back the single nudge in the primary, the second all five nudges in the
    // secondary. Changing the pane is what split them into two steps.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_FLOAT_EQ(Primary().GetMarkers()[3].y, primaryBefore.y);
    EXPECT_FLOAT_EQ(Secondary().GetMarkers()[3].x, after.x);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_FLOAT_EQ(Secondary().GetMarkers()[3].x, before.x);
    EXPECT_FLOAT_EQ(Secondary().GetMarkers()[3].y, before.y);
    EXPECT_FALSE(Frame().QueryCommandState(ID_EDIT_UNDO).IsEnabled()); // the history began with the project
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_FLOAT_EQ(Secondary().GetMarkers()[3].x, after.x);
}

TEST_F(MarkerKeysTest, DeleteRemovesTheSelectedPairAsAnUndoStep)
{
    Press(Qt::Key_Delete);
    EXPECT_EQ(Primary().GetMarkers().size(), 3u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 3u);
    // Nothing is selected now: Delete does nothing more.
    Press(Qt::Key_Delete);
    EXPECT_EQ(Primary().GetMarkers().size(), 3u);
    // One undo brings back both markers of the pair. Had the second Delete recorded a step as
    // well, this undo would only take back that one and leave three markers.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Primary().GetMarkers().size(), 4u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 4u);
}

} // namespace
