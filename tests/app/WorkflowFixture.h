#pragma once
// The application's structure for the workflow tests, as start-up builds it: the
// document template makes the document, the main frame and the dual marker workspace;
// the crossfade and composite workspaces are hidden siblings of it. Dialogs are
// scripted, and mouse input is synthesised on the controls.

#include "app/ApplicationLookHolder.h"
#include "app/MainFrame.h"
#include "tests/app/MouseInput.h"
#include "platform/framework/Application.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"
#include "views/Workflow.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class WorkflowTestApp : public fw::Application, public CApplicationLookHolder, public CWorkflow {
public:
    WorkflowTestApp();
};

class WorkflowFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static QString DataFile(const char* name);
    static QString PrimaryPhoto() { return DataFile("chelsea-primary.jpg"); }
    static QString SecondaryPhoto() { return DataFile("chelsea-secondary.jpg"); }

    CViewDualMarker& DualMarker() const { return *app.pViewDualMarker; }
    CImageViewMarker& Primary() const { return DualMarker().leftPane->markerControl; }
    CImageViewMarker& Secondary() const { return DualMarker().rightPane->markerControl; }
    CImageViewCrossfade& Crossfade() const { return app.pViewCrossfade->crossfadeControl; }
    CImageViewComposite& Composite() const { return app.pViewComposite->compositeControl; }
    WorkflowStep Step() const { return app.currentStep; }

    // What the event loop does when it goes idle after input: the command states (and
    // with them the help prompt) are refreshed.
    void Idle() { frame->RefreshCommandStates(); }
    bool Enabled(UINT id) { return frame->QueryCommandState(id).IsEnabled(); }
    int Checked(UINT id) { return frame->QueryCommandState(id).GetCheck(); }
    int Prompt() { return frame->GetHelpPrompt(); }

    void OpenImages();
    // Right clicks on the primary image at spread points until it holds `count` pairs.
    void AddPairsUpTo(int count);
    // Merge, then one painted stroke across the middle of the crossfade control.
    void MergeAndPaint();
    // The workspaces that are visible, and whether the visible one fills the frame.
    std::vector<fw::View*> VisibleWorkspaces() const;
    void ExpectOnlyVisible(fw::View* workspace) const;

    WorkflowTestApp app;
    CMainFrame* frame = nullptr;
    fw::ScriptedDialogProvider* dialogs = nullptr;
    QTemporaryDir folder;

private:
    std::unique_ptr<fw::DialogProvider> previousDialogs;
};
