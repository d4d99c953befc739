/*
 * Builds the main window around the current workspace and keeps its visual style, help prompt and
 * save state consistent. The constructor reads the stored style and binds the commands; creation
 * then makes the ribbon and the prompt bar before the style is applied to them. A result save goes
 * through CResultSave, whose callbacks come back here to refresh the prompt, hide the progress bar
 * and update the command states. While it runs, UpdateCommandState turns down commands that could
 * touch the project, and CanClose waits for its end.
 */
#include "app/MainFrame.h"

#include "platform/framework/Application.h"
#include "platform/framework/Resources.h"
#include "platform/framework/VisualManager.h"
#include "platform/framework/WaitCursor.h"
#include "res/Resource.h"

#include <optional>

namespace {

const QString ApplicationLookEntry = QStringLiteral("ApplicationLook");

using Look = fw::VisualManager::Look;
using Scheme = fw::VisualManager::Office2007Scheme;

// Installs the look of style `style`; the Office 2007 styles set their colour
// scheme first, every other id keeps the scheme in use.
void InstallVisualManager(UINT style)
{
    std::optional<Scheme> scheme;
    // Serves the four Office 2007 colour styles, whose cases set only a scheme, and ids with no
    // case. ID_VIEW_APPLOOK_OFF_2007_BLACK, for example, ends as scheme Black with look
    // Office2007.
    Look look = Look::Office2007;
    switch (style) {
    case ID_VIEW_APPLOOK_WIN_2000: look = Look::Windows2000; break;
    case ID_VIEW_APPLOOK_OFF_XP: look = Look::OfficeXP; break;
    case ID_VIEW_APPLOOK_WIN_XP: look = Look::WindowsXP; break;
    case ID_VIEW_APPLOOK_OFF_2003: look = Look::Office2003; break;
    case ID_VIEW_APPLOOK_VS_2005: look = Look::VisualStudio2005; break;
    case ID_VIEW_APPLOOK_VS_2008: look = Look::VisualStudio2008; break;
    case ID_VIEW_APPLOOK_OFF_2007_BLUE: scheme = Scheme::Blue; break;
    case ID_VIEW_APPLOOK_OFF_2007_BLACK: scheme = Scheme::Black; break;
    case ID_VIEW_APPLOOK_OFF_2007_SILVER: scheme = Scheme::Silver; break;
    case ID_VIEW_APPLOOK_OFF_2007_AQUA: scheme = Scheme::Aqua; break;
    case ID_VIEW_APPLOOK_WINDOWS_7: look = Look::Windows7; break;
    default: break;
    }
    if (scheme)
        fw::VisualManager::SetOffice2007Scheme(*scheme);
    fw::VisualManager::SetLook(look);
}

} // namespace

CMainFrame::CMainFrame(CApplicationLookHolder& lookHolder)
    : lookHolder(lookHolder)
{
    lookHolder.applicationLook =
        UINT(fw::Application::Get()->GetInt(ApplicationLookEntry, int(ID_VIEW_APPLOOK_OFF_2007_AQUA)));
    BindFrameCommands();
    BindWorkflowCommands();
    BindToolCommands();
}

void CMainFrame::BindFrameCommands()
{
    OnCommandRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, &CMainFrame::ApplyVisualStyle);
    OnUpdateCommandRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, &CMainFrame::OnUpdateApplyVisualStyle);
    OnCommand(ID_VIEW_CAPTION_BAR, &CMainFrame::ToggleHelpPrompt);
    OnUpdateCommand(ID_VIEW_CAPTION_BAR, &CMainFrame::OnUpdateToggleHelpPrompt);
}

int CMainFrame::OnCreate(const fw::CreateContext* context)
{
    if (FrameWindow::OnCreate(context) == -1)
        return -1;
    // The ribbon's creation and loading are not checked: a frame without it still works.
    ribbonBar.Create(this);
    ribbonBar.LoadFromResource(IDR_RIBBON);
    if (!CreateHelpPromptBar())
        return -1;
    // Last, because it sets the ribbon's look and redraws the children made above.
    ApplyVisualStyle(lookHolder.applicationLook);
    return 0;
}

bool CMainFrame::CreateHelpPromptBar()
{
    if (!helpPromptBar.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, this, ID_VIEW_CAPTION_BAR, -1, true))
        return false;
    helpPromptBar.SetBitmap(IDB_HELP_PROMPT, RGB(255, 255, 255), false, fw::CaptionBar::Alignment::Left);
    SetHelpPrompt(IDS_PROMPT_SELECT_IMAGES);
    return true;
}

void CMainFrame::ApplyVisualStyle(UINT style)
{
    fw::WaitCursor wait;
    lookHolder.applicationLook = style;
    InstallVisualManager(style);
    ribbonBar.SetWindows7Look(style == ID_VIEW_APPLOOK_WINDOWS_7);
    RedrawWindow(RDW_ALLCHILDREN | RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ERASE);
    fw::Application::Get()->WriteInt(ApplicationLookEntry, int(style));
}

void CMainFrame::OnUpdateApplyVisualStyle(fw::CommandState* state)
{
    state->Enable();
    state->SetRadio(state->GetId() == lookHolder.applicationLook);
}

void CMainFrame::ToggleHelpPrompt()
{
    // isHidden tells whether the bar itself was hidden, even when the frame is not visible. The
    // layout follows because the bar's height is taken or given back.
    helpPromptBar.ShowWindow(helpPromptBar.isHidden() ? SW_SHOW : SW_HIDE);
    RecalcLayout(false);
}

void CMainFrame::OnUpdateToggleHelpPrompt(fw::CommandState* state)
{
    state->Enable();
    state->SetCheck(helpPromptBar.isHidden() ? 0 : 1);
}

void CMainFrame::SetHelpPrompt(int stringId, const QString& addition)
{
    // UpdateHelpPrompt runs at each refresh of the command states, often with an unchanged text.
    // During a save it is polled every 250 ms, but the text changes only with the whole second, so
    // about three calls in four end here.
    if (stringId == helpPromptId && addition == helpPromptAddition)
        return;
    helpPromptBar.SetText(fw::LoadString(UINT(stringId)) + addition, fw::CaptionBar::Alignment::Left);
    helpPromptId = stringId;
    helpPromptAddition = addition;
}

void CMainFrame::RefreshWorkspace()
{
    RedrawWindow(RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    if (fw::Window* workspace = VisibleWorkspace())
        workspace->InvalidateRect(nullptr, true);
}

void CMainFrame::OnActivate(bool active)
{
    FrameWindow::OnActivate(active);
    RefreshWorkspace();
}

void CMainFrame::SaveInBackground(ResultWrite write, const QString& path, CResultSave::Finished finished)
{
    savePath = path;
    // Started before ShowSaveProgress(true), since the prompt chosen there depends on
    // IsSavingResult. The save no longer counts as running when the second callback is called, so
    // the prompt and the command states are back to normal before `finished` may open a message.
    resultSave.Start(
        std::move(write), [this] { UpdateHelpPrompt(); },
        [this, finished = std::move(finished)](bool saved, HRESULT failure) {
            ShowSaveProgress(false);
            RefreshCommandStates();
            finished(saved, failure);
        });
    ShowSaveProgress(true);
    RefreshCommandStates();
}

void CMainFrame::ShowSaveProgress(bool show)
{
    // Made at the first save and kept for later ones; the prompt bar is its parent and owns it.
    if (!saveProgress) {
        saveProgress = new QProgressBar(&helpPromptBar);
        saveProgress->setRange(0, 0); // the encoders tell no fraction: a bar that moves while it runs
        saveProgress->setTextVisible(false);
        saveProgress->setFixedSize(120, 12);
    }
    // Placed anew at each call because the prompt bar's size may have changed. In a bar 800 wide
    // and 30 high it goes to x = 800 - 120 - 8 = 672 and y = (30 - 12) / 2 = 9.
    saveProgress->move(helpPromptBar.width() - saveProgress->width() - 8,
        (helpPromptBar.height() - saveProgress->height()) / 2);
    saveProgress->setVisible(show);
    UpdateHelpPrompt();
}

bool CMainFrame::CanClose()
{
    // Wait also delivers the outcome, so a failed save is reported before the base class decides
    // about closing.
    resultSave.Wait();
    return FrameWindow::CanClose();
}

bool CMainFrame::UpdateCommandState(fw::CommandState& state)
{
    // A save writes what the window showed when it began; nothing may change the project
    // under it, nor start another.
    const UINT id = state.GetId();
    const bool changesNothing = id == ID_VIEW_CAPTION_BAR || id == ID_APP_ABOUT
        || (id >= ID_VIEW_APPLOOK_FIRST && id <= ID_VIEW_APPLOOK_LAST);
    if (IsSavingResult() && !changesNothing) {
        state.Enable(false);
        return true;
    }
    return FrameWindow::UpdateCommandState(state);
}

fw::Window* CMainFrame::VisibleWorkspace() const
{
    for (QObject* child : children()) {
        auto* window = dynamic_cast<fw::Window*>(child);
        // The workspace in use is told by its control id; children that are no fw::Window, or are
        // top-level windows, are passed over.
        if (window && !window->isWindow() && window->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
            return window;
    }
    return nullptr;
}
