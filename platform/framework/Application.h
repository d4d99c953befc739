#pragma once
// The application object: exactly one exists, constructed before Run. Run calls
// InitInstance; when it returns true the event loop runs until the main frame
// closes; ExitInstance ends it either way and its result is the exit code.
//
// Settings live under the company key given to SetRegistryKey and the
// application's name (QSettings company/application); LoadStdProfileSettings
// reads the recent-file list, which is written again whenever it changes and at
// exit. The application's command map serves New, Open, the recent files and Exit.

#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/Settings.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace fw {

class Document;
class DocumentRecovery;
class DocumentTemplate;
class FrameWindow;

class Application : public CommandTarget {
public:
    // The exit code of a command line that was not understood.
    static constexpr int ExitUsage = 2;

    // `appName` names the settings and the dialogs; empty takes the title string
    // (AFX_IDS_APP_TITLE) when the application starts.
    explicit Application(const QString& appName = {});
    ~Application() override;

    // The one application object, or null.
    static Application* Get();

    // InitInstance, the event loop, ExitInstance; the exit code.
    int Run();
    // Start hook: false ends the application at once.
    virtual bool InitInstance();
    // End hook: saves the settings; returns the exit code (0, or ExitUsage after an
    // unknown option).
    virtual int ExitInstance();

    // The arguments Run passes to ParseCommandLine; QCoreApplication's by default.
    void SetCommandLine(const QStringList& arguments) { commandLine = arguments; }
    void ParseCommandLine(CommandLineInfo& info) const;
    // New, Open, or print help/version (then false: the application ends). An unknown
    // option prints the usage to standard error and makes the exit code ExitUsage.
    bool ProcessShellCommand(const CommandLineInfo& info);
    // The text --help prints: how to start the program and its options.
    virtual QString GetUsage() const;

    QString GetAppName() const;
    void SetRegistryKey(const QString& company);
    Settings& GetSettings();
    int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
    void WriteProfileInt(const QString& section, const QString& entry, int value);
    // Named integers of the application's own state (section "Workspace").
    int GetInt(const QString& entry, int defaultValue);
    void WriteInt(const QString& entry, int value);

    void LoadStdProfileSettings(int recentFileCount = 4);
    void AddToRecentFileList(const QString& path);
    const RecentFileList* GetRecentFileList() const { return recentFiles.get(); }

    // Kept for the platform's session and taskbar services; Linux has neither.
    void SetRestartManagerSupport(DWORD flags) { restartManagerFlags = flags; }
    DWORD GetRestartManagerSupport() const { return restartManagerFlags; }
    void SetAppID(const QString& id) { appId = id; }
    const QString& GetAppID() const { return appId; }

    // Keeps the open document's unsaved changes in recovery files in the user's state
    // folder `folderName` from now on, after offering the work that an instance which
    // ended without cleaning up left there. The files go at a clean end.
    void StartDocumentRecovery(const QString& folderName);
    const DocumentRecovery* GetDocumentRecovery() const { return recovery.get(); }
    // The document or its modified mark changed.
    void OnDocumentChanged(Document& document);

    void AddDocTemplate(std::unique_ptr<DocumentTemplate> docTemplate);
    DocumentTemplate* GetDocTemplate() const { return docTemplate.get(); }
    // New (empty path) or Open through the document template.
    Document* OpenDocumentFile(const QString& path);

    FrameWindow* GetMainWnd() const;
    void SetMainWnd(FrameWindow* frame);
    // The main frame closed: the document and the frame go, and the loop ends.
    void OnMainFrameClosed(FrameWindow* frame);

    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(UINT id);
    void OnAppExit();

private:
    QString appName;
    QString company;
    std::optional<QStringList> commandLine;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<RecentFileList> recentFiles;
    DWORD restartManagerFlags = 0;
    QString appId;
    std::unique_ptr<DocumentTemplate> docTemplate;
    std::unique_ptr<DocumentRecovery> recovery; // after docTemplate: it goes first
    QPointer<FrameWindow> mainWnd;
    bool loopRunning = false;
    int exitCode = 0;
};

} // namespace fw
