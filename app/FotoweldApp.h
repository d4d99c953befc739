#pragma once
// The application object: starts the framework, registers the project document with the
// main frame and the marking workspace, adds the crossfade and composite workspaces as
// hidden siblings, and shows the frame maximised. It holds the workflow state and the
// chosen visual style, and lets the document drive the frame (CWorkflowHost); it hands
// these to the document and the frame when the document template makes them.

#include "app/ApplicationLookHolder.h"
#include "document/WorkflowHost.h"
#include "platform/framework/Application.h"
#include "platform/framework/FrameWindow.h" // Application.h keeps a QPointer to it
#include "views/Workflow.h"

class CFotoweldDoc;
class CMainFrame;

class CFotoweldApp : public fw::Application,
                     public CWorkflow,
                     public CApplicationLookHolder,
                     public CWorkflowHost {
public:
    static constexpr UINT CrossfadeWorkspaceId = 59649;
    static constexpr UINT CompositeWorkspaceId = 59650;
    static constexpr DWORD RestartManagerFlags = 0x3F;

    CFotoweldApp();
    // Closes the frame and the project while the workflow state they use still exists.
    ~CFotoweldApp() override;

    // Starts the workspaces, shows the frame maximised, then opens a project named on the
    // command line. False ends the application (help or version asked, or no frame).
    bool InitInstance() override;

    // Everything up to a visible frame in the marking step with all three workspaces and
    // an empty project, without the command line. False when the frame could not be made.
    bool StartWorkspaces();

    // Every option of the command line (CCommandLineOptions).
    QString GetUsage() const override;

    CMainFrame* GetMainFrame() const;
    CFotoweldDoc* GetDocument() const;

    void OnAppAbout();

    // CWorkflowHost: forwarded to the main frame, when there is one.
    void RefreshWorkspace() override;
    void ShowCrossfadePosition(int position) override;
    void ShowMarkerColour(const D2D1_COLOR_F& colour) override;
    void ShowResultRecipe(const compose::ResultRecipe& recipe) override;

private:
    bool RegisterDocTemplate();
    // Crossfade first, then composite: hidden views of the project document.
    void CreateHiddenWorkspaces();
};
