#pragma once
// The application's single top-level window: from top to bottom the ribbon, the
// help prompt bar (an icon and one line telling the user what to do next) and
// the workspace of the current workflow step. The frame applies and remembers
// the visual style, shows or hides the help prompt and carries the handlers of
// the workflow commands.
//
// The frame keeps the chosen style in the `applicationLook` of the holder it is made with.

#include "app/ApplicationLookHolder.h"
#include "app/ResultSave.h"
#include "compose/ResultRecipe.h"
#include "platform/framework/CaptionBar.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/RibbonBar.h"
#include "views/Workflow.h"

#include <QPointer>
#include <QProgressBar>

#include <memory>

class CMainFrame : public fw::FrameWindow {
public:
    explicit CMainFrame(CApplicationLookHolder& lookHolder);

    // ---- Visual style and help prompt ----------------------------------------------
    // `style` is a command id 205 to 219; ids outside that range get the Office
    // 2007 look with its current colour scheme. Stored as "ApplicationLook".
    void ApplyVisualStyle(UINT style);
    // Radio mark on the style in use.
    void OnUpdateApplyVisualStyle(fw::CommandState* state);
    void ToggleHelpPrompt();
    // Checked while the help prompt bar is shown.
    void OnUpdateToggleHelpPrompt(fw::CommandState* state);

    // Shows string `stringId`, followed by `addition`, in the help prompt bar unless it
    // already shows them. The text follows even while the bar is hidden.
    void SetHelpPrompt(int stringId, const QString& addition = QString());
    // The string id shown: 0 before the bar exists.
    int GetHelpPrompt() const { return helpPromptId; }

    // Redraws the frame and then the visible workspace with its background.
    void RefreshWorkspace();

    // ---- Workflow (WorkflowCommands.cpp) ------------------------------------------
    // The help prompt for the current state of the workflow.
    void UpdateHelpPrompt();
    // Match tones, the JPEG quality and the brush size as the settings remember them; the
    // crossfade workspace must exist.
    void RestoreSettings();
    // The recipe's blur and edge on their sliders.
    void ShowResultRecipe(const compose::ResultRecipe& recipe);

    // ---- Result saves ----------------------------------------------------------------
    // Writes the result (to `path`) on a thread of its own. Until it ended the help prompt and a
    // progress bar in it show the save, and only commands that change nothing of the project
    // are offered; then `finished` reports it.
    void SaveInBackground(ResultWrite write, const QString& path, CResultSave::Finished finished);
    bool IsSavingResult() const { return resultSave.IsRunning(); }
    // The bar beside the help prompt that shows a save running.
    const QProgressBar* GetSaveProgress() const { return saveProgress; }

    fw::RibbonBar& GetRibbonBar() { return ribbonBar; }
    fw::CaptionBar& GetHelpPromptBar() { return helpPromptBar; }

protected:
    int OnCreate(const fw::CreateContext* context) override;
    void OnActivate(bool active) override;
    // Waits for a result save that runs.
    bool CanClose() override;
    bool UpdateCommandState(fw::CommandState& state) override;

private:
    bool CreateHelpPromptBar();
    void ShowSaveProgress(bool show);
    void BindFrameCommands();
    // The workflow commands 32771 to 32786, Match tones (32791), Find pairs and Refine pairs,
    // and their enabling handlers (WorkflowCommands.cpp).
    void BindWorkflowCommands();
    // The brush size, the loupe's nudges, linked views and the check views (ToolCommands.cpp).
    void BindToolCommands();
    // The brush size as the settings remember it (ToolCommands.cpp).
    void RestoreBrushSize();
    // The child that fills the client area: the workspace of the current step.
    fw::Window* VisibleWorkspace() const;

    fw::RibbonBar ribbonBar;
    fw::CaptionBar helpPromptBar;
    int helpPromptId = 0;
    QString helpPromptAddition;
    CApplicationLookHolder& lookHolder;
    QPointer<QProgressBar> saveProgress;
    QString savePath;
    // Last: a save that runs ends before the rest of the frame goes.
    CResultSave resultSave;
};
