#pragma once
// A started (or about to start) Fotoweld with scripted dialogs, and project files and
// images made by the test in a folder of its own.

#include "app/FotoweldApp.h"
#include "app/MainFrame.h"
#include "controls/PeepholeStroke.h"
#include "document/FotoweldDoc.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

struct Point {
    float x;
    float y;
};

struct Project {
    std::string primaryPath;
    std::string secondaryPath;
    std::vector<Point> primaryMarkers;
    std::vector<Point> secondaryMarkers;
    std::vector<PeepholeStroke> strokes;
};

// The bytes of `project`, paths as 8-bit archive strings.
QByteArray ProjectBytes(const Project& project);
// Appends an 8-bit archive string: the length prefix, then the bytes.
void AppendString(QByteArray& bytes, const std::string& text);
void AppendUint32(QByteArray& bytes, std::uint32_t value);

// `count` pairs of well spread markers on the test images, equal on both images.
std::vector<Point> MarkerPairs(int count);
// One painting stroke across the middle of the test images and one erasing stroke.
std::vector<PeepholeStroke> TwoStrokes();

class AppFixture : public testing::Test {
public:
    static constexpr int ImageWidth = 96;
    static constexpr int ImageHeight = 64;

protected:
    void SetUp() override;
    void TearDown() override;

    // InitInstance with `arguments` as the command line.
    void Start(const QStringList& arguments = {});

    CMainFrame& Frame() const { return *application->GetMainFrame(); }
    CFotoweldDoc& Document() const { return *application->GetDocument(); }
    CViewDualMarker& DualMarker() const { return *application->pViewDualMarker; }
    CImageViewCrossfade& CrossfadeControl() const { return application->pViewCrossfade->crossfadeControl; }
    bool Enabled(UINT id) const;
    int Prompt() const;

    // A readable primary image and a secondary of the same geometry with other colours.
    std::string PrimaryImage() const;
    std::string SecondaryImage() const;
    // A project on the test images with `pairs` marker pairs and, if asked, two strokes.
    Project ImageProject(int pairs, bool withStrokes) const;

    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    static QByteArray ReadFile(const QString& path);
    // Saves the open project to `name`; its bytes.
    QByteArray SaveAs(const QString& name);
    // The texts of the message boxes shown so far.
    QStringList Messages() const;

    // Where the recovery files of this test go, and those of its files named like `pattern`.
    QString RecoveryFolder() const;
    QStringList RecoveryFiles(const QString& pattern) const;
    // This process's environment without a display or a chosen Qt platform: a windowless run
    // of the executable chooses its platform itself.
    static QProcessEnvironment WindowlessEnvironment();
    // Runs the event loop until `done`; false when `milliseconds` passed first.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds);
    // Runs the program with `arguments`, words of the shell in which $1 is the test folder
    // and printf can make bytes that are not UTF-8 (QProcess would pass UTF-8); waits for it.
    bool RunProgramThroughTheShell(QProcess& process, const QString& arguments) const;

    QTemporaryDir folder;
    // The user's state folder (XDG_STATE_HOME), one per test: recovery files of one test
    // never reach another.
    QString stateHome;
    fw::ScriptedDialogProvider* dialogs = nullptr;
    std::unique_ptr<CFotoweldApp> application;

private:
    std::unique_ptr<fw::DialogProvider> previousProvider;
    QByteArray previousStateHome;
};

} // namespace apptest
