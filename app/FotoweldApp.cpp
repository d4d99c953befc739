#include "app/FotoweldApp.h"

#include "app/AboutDlg.h"
#include "app/CommandLineOptions.h"
#include "app/MainFrame.h"
#include "document/FotoweldDoc.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/Resources.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonSlider.h"
#include "res/AppResources.h"
#include "res/Resource.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"

#include <QScreen>

namespace {

const QRect HiddenWorkspaceRect(0, 0, 10, 10);

// A window manager maximises on request; without one (a bare X server) the frame would keep
// its first size, so it is given the screen's available area first.
void ShowMaximised(CMainFrame& frame)
{
    if (const QScreen* screen = frame.screen())
        frame.setGeometry(screen->availableGeometry());
    frame.ShowWindow(SW_SHOWMAXIMIZED);
    frame.repaint();
}

} // namespace

CFotoweldApp::CFotoweldApp()
{
    SetRestartManagerSupport(RestartManagerFlags);
    SetAppID(QStringLiteral("Fotoweld.AppID.NoVersion"));
    OnCommand(ID_APP_ABOUT, &CFotoweldApp::OnAppAbout);
}

CFotoweldApp::~CFotoweldApp()
{
    if (fw::DocumentTemplate* docTemplate = GetDocTemplate())
        docTemplate->CloseAllDocuments();
}

bool CFotoweldApp::InitInstance()
{
    fw::CommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    if (commandLine.shellCommand == fw::CommandLineInfo::AppHelp
        || commandLine.shellCommand == fw::CommandLineInfo::AppVersion)
        return ProcessShellCommand(commandLine);
    if (!StartWorkspaces())
        return false;
    CMainFrame* frame = GetMainFrame();
    frame->RestoreSettings();
    ShowMaximised(*frame);
    frame->DragAcceptFiles(true);
    // Work left by a crash is offered before a project named on the command line opens.
    StartDocumentRecovery(QStringLiteral("fotoweld"));
    // Reading a project needs all three workspaces, so a project named on the command line
    // is opened only now; a file that cannot be opened leaves the empty project.
    if (commandLine.shellCommand == fw::CommandLineInfo::FileOpen)
        OpenDocumentFile(commandLine.fileName);
    return true;
}

bool CFotoweldApp::StartWorkspaces()
{
    // The application's name, the frame and the document template read their strings.
    resources::InstallAppResources(fw::Resources::Module());
    fw::Application::InitInstance();
    SetRegistryKey(QStringLiteral("Quillfield"));
    LoadStdProfileSettings(4);
    if (!RegisterDocTemplate())
        return false;
    // The empty first project: the frame, its ribbon and the marking workspace.
    if (!ProcessShellCommand(fw::CommandLineInfo{}))
        return false;
    CreateHiddenWorkspaces();
    if (CFotoweldDoc* document = GetDocument())
        document->WatchWorkspaces();
    return true;
}

bool CFotoweldApp::RegisterDocTemplate()
{
    // The document and the frame are handed the workflow, the window that shows it and the
    // visual style, all of which this object holds.
    AddDocTemplate(std::make_unique<fw::DocumentTemplate>(IDR_MAINFRAME,
        fw::RuntimeClass::MadeBy([this] { return new CFotoweldDoc(*this, this); }),
        fw::RuntimeClass::MadeBy([this] { return new CMainFrame(*this); }), fw::RuntimeClass::Of<CViewDualMarker>()));
    return GetDocTemplate() != nullptr;
}

void CFotoweldApp::CreateHiddenWorkspaces()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    auto* crossfade = new CViewCrossfade;
    auto* composite = new CViewComposite;
    pViewCrossfade = crossfade;
    pViewComposite = composite;
    fw::CreateContext context;
    context.currentDocument = frame->GetActiveDocument();
    // Not checked: a workspace that failed to build is still a child of the frame.
    crossfade->Create(QStringLiteral("Crossfade"), WS_CHILD, HiddenWorkspaceRect, frame, CrossfadeWorkspaceId, &context);
    composite->Create(QStringLiteral("Composite"), WS_CHILD, HiddenWorkspaceRect, frame, CompositeWorkspaceId, &context);
    for (fw::View* workspace : {static_cast<fw::View*>(crossfade), static_cast<fw::View*>(composite)}) {
        workspace->ShowWindow(SW_HIDE);
        workspace->OnInitialUpdate();
    }
}

CMainFrame* CFotoweldApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(GetMainWnd());
}

CFotoweldDoc* CFotoweldApp::GetDocument() const
{
    return GetDocTemplate() ? dynamic_cast<CFotoweldDoc*>(GetDocTemplate()->GetDocument()) : nullptr;
}

QString CFotoweldApp::GetUsage() const
{
    return CCommandLineOptions::Usage(QStringLiteral("fotoweld"));
}

void CFotoweldApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CFotoweldApp::RefreshWorkspace()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->RefreshWorkspace();
}

void CFotoweldApp::ShowCrossfadePosition(int position)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (auto* slider = frame->GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_CROSSFADE))
        slider->SetPos(position, true);
}

void CFotoweldApp::ShowResultRecipe(const compose::ResultRecipe& recipe)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowResultRecipe(recipe);
}

void CFotoweldApp::ShowMarkerColour(const D2D1_COLOR_F& colour)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    auto channel = [](float value) { return BYTE(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    if (auto* button = frame->GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR))
        button->SetColor(RGB(channel(colour.r), channel(colour.g), channel(colour.b)));
}
