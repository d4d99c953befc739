/*
 * Starts the application with and without a project path as argument and checks which workspace is
 * shown, which document is loaded and which messages were raised. Every test calls Start before it
 * reads any state, and a project passed to it has to be written to disk first. Dialogs go to a
 * scripted provider, so message boxes and modal dialogs can be read back as recorded questions.
 */
#include "tests/app/AppFixture.h"

#include "app/AboutDlg.h"
#include "res/Resource.h"

#include <QLabel>
#include <QPushButton>

namespace apptest {
namespace {

using StartUpTest = AppFixture;

TEST_F(StartUpTest, WithoutArgumentsShowsEmptyMarkingWorkspaceMaximisedAndTheOthersHidden)
{
    Start();
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().windowState() & Qt::WindowMaximized);
    EXPECT_EQ(application->currentStep, StepMarking);
    EXPECT_TRUE(DualMarker().isVisible());
    EXPECT_EQ(DualMarker().GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_FALSE(DualMarker().leftPane->markerControl.HasImage());
    EXPECT_FALSE(DualMarker().rightPane->markerControl.HasImage());
    // Fatal checks, because the lines below dereference both pointers.
    ASSERT_NE(application->pViewCrossfade, nullptr);
    ASSERT_NE(application->pViewComposite, nullptr);
    EXPECT_FALSE(application->pViewCrossfade->isVisible());
    EXPECT_FALSE(application->pViewComposite->isVisible());
    EXPECT_EQ(application->pViewCrossfade->GetDlgCtrlID(), CFotoweldApp::CrossfadeWorkspaceId);
    EXPECT_EQ(application->pViewComposite->GetDlgCtrlID(), CFotoweldApp::CompositeWorkspaceId);
    // Both extra workspaces are views of the one project document.
    EXPECT_EQ(application->pViewCrossfade->GetDocument(), &Document());
    EXPECT_EQ(application->pViewComposite->GetDocument(), &Document());
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SELECT_IMAGES));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(StartUpTest, ProjectNamedOnTheCommandLineOpensInItsStep)
{
    // Four pairs together with strokes are what make the project open in the crossfade step
    // instead of the marking step.
    const QString path = WriteFile("painted.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start({path});
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_TRUE(application->pViewCrossfade->isVisible());
    EXPECT_FALSE(DualMarker().isVisible());
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
    EXPECT_EQ(Document().GetPathName(), path);
}

TEST_F(StartUpTest, DamagedProjectOnTheCommandLineIsToldAndLeavesAnEmptyProject)
{
    // Keeping only the first 20 bytes leaves a file that exists but cannot be read as a project,
    // so the failure comes from its contents and not from a missing path.
    const QString path = WriteFile("cut.fotoweld", ProjectBytes(ImageProject(4, true)).left(20));
    Start({path});
    EXPECT_EQ(application->currentStep, StepMarking);
    EXPECT_FALSE(DualMarker().leftPane->markerControl.HasImage());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().front().contains(path));
    EXPECT_TRUE(Document().GetPathName().isEmpty());
}

TEST_F(StartUpTest, AboutBoxShowsCaptionIconVersionAndOk)
{
    Start();
    ASSERT_TRUE(Frame().SendCommand(ID_APP_ABOUT));
    ASSERT_EQ(dialogs->Questions().size(), 1u);
    EXPECT_EQ(dialogs->Questions().front().kind, fw::ScriptedDialogProvider::Question::Kind::Modal);
    EXPECT_EQ(dialogs->Questions().front().text, QStringLiteral("About Fotoweld"));

    // The command above leaves only a recorded question, so a second dialog is built here to look
    // at its child widgets. The label indexes rely on the icon being listed before the version
    // text.
    CAboutDlg about;
    const QList<QLabel*> labels = about.findChildren<QLabel*>();
    const QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
    ASSERT_EQ(labels.size(), 2);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_FALSE(labels[0]->pixmap().isNull());
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Fotoweld, Version 1.0"));
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
    EXPECT_TRUE(buttons[0]->isDefault());
}

} // namespace
} // namespace apptest
