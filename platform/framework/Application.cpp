/*
 * Carries the application from start to exit code and owns the settings, recent files, document
 * template and recovery. Run calls InitInstance, the event loop and ExitInstance in turn, leaving
 * out the loop when the start is refused. New, Open, a recent file and a file on the command line
 * all meet in OpenDocumentFile, which hands the path to the template. Exit closes the main frame,
 * and OnMainFrameClosed then destroys document and frame from a timer and stops the loop.
 * SetRegistryKey belongs before the first use of the settings, and AddDocTemplate before
 * StartDocumentRecovery.
 */
#include "platform/framework/Application.h"

#include "platform/framework/Document.h"
#include "platform/framework/DocumentRecovery.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
#include "platform/base/FileReplacement.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace fw {

namespace {

// Not owned: the constructor sets it, and the destructor clears it only if it still points to the
// object being destroyed.
Application* instance = nullptr;

const QString WorkspaceSection = QStringLiteral("Workspace");

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The application's name (by default the executable's file name) in the usage and version.
QString ProgramName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("fotoweld") : name;
}

} // namespace

Application::Application(const QString& appName)
    : appName(appName)
{
    instance = this;
    OnCommand(ID_FILE_NEW, &Application::OnFileNew);
    OnCommand(ID_FILE_OPEN, &Application::OnFileOpen);
    OnCommand(ID_APP_EXIT, &Application::OnAppExit);
    // An id's distance from ID_FILE_MRU_FILE1 is its index in the list. With three recent files
    // the indexes 0 to 2 are enabled and the rest disabled; before LoadStdProfileSettings there is
    // no list and all are disabled.
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &Application::OnOpenRecentFile);
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](CommandState* state) {
        state->Enable(recentFiles && int(state->GetId() - ID_FILE_MRU_FILE1) < recentFiles->GetCount());
    });
}

Application::~Application()
{
    // Recovery was built on the template, so it has to go while the template still exists.
    recovery.reset();
    docTemplate.reset();
    if (instance == this)
        instance = nullptr;
}

Application* Application::Get()
{
    return instance;
}

int Application::Run()
{
    if (!InitInstance())
        return ExitInstance();
    // Tells the timer in OnMainFrameClosed whether there is a loop to stop. The value exec returns
    // is not used; the exit code comes from ExitInstance.
    loopRunning = true;
    QApplication::exec();
    loopRunning = false;
    return ExitInstance();
}

bool Application::InitInstance()
{
    QGuiApplication::setApplicationDisplayName(GetAppName());
    return true;
}

int Application::ExitInstance()
{
    recovery.reset();
    // The members are tested directly because GetSettings() would create the settings, and a run
    // that never used them, such as one that only prints its version, has nothing to save.
    if (recentFiles && settings)
        recentFiles->WriteList(*settings);
    if (settings)
        settings->Flush();
    return exitCode;
}

void Application::ParseCommandLine(CommandLineInfo& info) const
{
    // A list given to SetCommandLine is taken whole, so it must not contain the program's name;
    // Qt's list starts with that name, and mid(1) drops it.
    info = CommandLineInfo::Parse(commandLine ? *commandLine : QCoreApplication::arguments().mid(1));
}

bool Application::ProcessShellCommand(const CommandLineInfo& info)
{
    switch (info.shellCommand) {
    case CommandLineInfo::AppHelp:
        // An unknown option arrives as a help request with `unknownOption` filled in. It prints to
        // standard error and sets the exit code to 2, while plain help leaves it at 0.
        if (info.unknownOption.isEmpty()) {
            Print(stdout, GetUsage());
        } else {
            Print(stderr, QStringLiteral("%1: unknown option %2\n%3").arg(ProgramName(), info.unknownOption, GetUsage()));
            exitCode = ExitUsage;
        }
        return false;
    case CommandLineInfo::AppVersion:
        Print(stdout, QStringLiteral("%1 %2\n").arg(ProgramName(), QCoreApplication::applicationVersion()));
        return false;
    case CommandLineInfo::FileOpen:
        // The result is not looked at: the main window tested at the end decides whether the
        // application goes on.
        OpenDocumentFile(info.fileName);
        break;
    case CommandLineInfo::FileNew:
        OnFileNew();
        break;
    }
    // A project that cannot be opened leaves the application running with a new one.
    return GetMainWnd() != nullptr;
}

QString Application::GetUsage() const
{
    return QStringLiteral("Usage: %1 [project file]\n"
                          "Opens the project file, or starts with a new project.\n\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n")
        .arg(ProgramName());
}

QString Application::GetAppName() const
{
    if (!appName.isEmpty())
        return appName;
    const QString title = LoadString(AFX_IDS_APP_TITLE);
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void Application::SetRegistryKey(const QString& companyName)
{
    company = companyName;
    // Drops the open settings so that the next GetSettings() uses the new key. A reference
    // obtained earlier is invalid after this.
    settings.reset();
}

Settings& Application::GetSettings()
{
    // Without a company the application's name serves for both parts of the key.
    if (!settings)
        settings = std::make_unique<Settings>(company.isEmpty() ? GetAppName() : company, GetAppName());
    return *settings;
}

int Application::GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    return GetSettings().GetProfileInt(section, entry, defaultValue);
}

void Application::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    GetSettings().WriteProfileInt(section, entry, value);
}

int Application::GetInt(const QString& entry, int defaultValue)
{
    return GetProfileInt(WorkspaceSection, entry, defaultValue);
}

void Application::WriteInt(const QString& entry, int value)
{
    WriteProfileInt(WorkspaceSection, entry, value);
}

void Application::LoadStdProfileSettings(int recentFileCount)
{
    // Until this has run there is no list, and AddToRecentFileList ignores its paths.
    recentFiles = std::make_unique<RecentFileList>(recentFileCount);
    recentFiles->ReadList(GetSettings());
    // Where a file system has no unnamed files, a save that was killed left a named one.
    for (const QString& path : recentFiles->Paths())
        base::FileReplacement::RemoveLeftTemporaries(QFileInfo(path).path());
}

void Application::AddToRecentFileList(const QString& path)
{
    if (!recentFiles)
        return;
    recentFiles->Add(path);
    recentFiles->WriteList(GetSettings());
}

void Application::StartDocumentRecovery(const QString& folderName)
{
    if (!docTemplate)
        return;
    recovery = std::make_unique<DocumentRecovery>(*docTemplate, folderName);
    recovery->OfferLeftWork(GetAppName());
    // Change notices that came before `recovery` existed were dropped by OnDocumentChanged below,
    // so a document that is already open is announced here.
    recovery->OnDocumentChanged();
}

void Application::OnDocumentChanged(Document& document)
{
    if (recovery && docTemplate && docTemplate->GetDocument() == &document)
        recovery->OnDocumentChanged();
}

void Application::AddDocTemplate(std::unique_ptr<DocumentTemplate> newTemplate)
{
    // There is one template at a time; adding another destroys the one before.
    docTemplate = std::move(newTemplate);
}

Document* Application::OpenDocumentFile(const QString& path)
{
    return docTemplate ? docTemplate->OpenDocumentFile(path) : nullptr;
}

// Out of line: the guarded pointer needs the complete frame type.
FrameWindow* Application::GetMainWnd() const
{
    return mainWnd;
}

void Application::SetMainWnd(FrameWindow* frame)
{
    mainWnd = frame;
}

void Application::OnMainFrameClosed(FrameWindow* frame)
{
    // Cleared at once, so GetMainWnd() no longer returns a frame that is closing, although the
    // object lives until the timer runs.
    if (mainWnd == frame)
        mainWnd = nullptr;
    // The frame is inside its own close handling now; it is destroyed once that returns.
    QTimer::singleShot(0, qApp, [closing = QPointer<FrameWindow>(frame)] {
        // Looked up afresh, since the application object may be gone when the timer fires. The
        // guarded frame pointer likewise turns null if something else deleted the frame, and
        // deleting null does nothing.
        Application* application = Application::Get();
        // A frame that belongs to the template goes together with its document through the
        // template; any other frame is deleted directly.
        if (application && application->docTemplate && application->docTemplate->GetFrame() == closing)
            application->docTemplate->CloseAllDocuments();
        else
            delete closing.data();
        // The 0 only stops the loop: Run returns `exitCode`, so this does not hide an earlier
        // ExitUsage.
        if (application && application->loopRunning)
            QCoreApplication::exit(0);
    });
}

void Application::OnFileNew()
{
    OpenDocumentFile({});
}

void Application::OnFileOpen()
{
    FileDialog dialog(true, {}, {}, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, docTemplate ? docTemplate->GetFilter() : QString());
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}

void Application::OnOpenRecentFile(UINT id)
{
    const int index = int(id - ID_FILE_MRU_FILE1);
    if (!recentFiles || index >= recentFiles->GetCount())
        return;
    // A copy, so the path stays usable if the list changes while the file is being opened.
    const QString path = (*recentFiles)[index];
    if (!OpenDocumentFile(path)) {
        // Offering a file that cannot be opened again helps nobody.
        recentFiles->Remove(index);
        recentFiles->WriteList(GetSettings());
    }
}

void Application::OnAppExit()
{
    // A request that the frame may turn down, in which case the application keeps running.
    if (mainWnd)
        mainWnd->close();
}

} // namespace fw
