/*
 * Runs the real application against a state folder of the test's own. A test either opens a
 * project, changes it with a click and polls the disk for the recovery file, or plants files in
 * the folder before Start() and checks what the user is asked. Answers to dialogs are queued ahead
 * of the step that asks, because left work is offered during Start(). The parameterized fixtures
 * run one test body over a table whose entries carry the function that makes them differ. To show
 * that nothing gets written, a test waits on a condition that never holds, so the full time
 * passes.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/MouseInput.h"

#include "platform/framework/DocumentRecovery.h"
#include "res/Resource.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <functional>
#include <ostream>
#include <utility>

namespace apptest {
namespace {

using fw::DocumentRecovery;

// Longer than the write delay, shorter than the two seconds a change may wait.
constexpr int WriteWaitMs = 2000;

// The debugger output written while it lives, read back from a file of the test's folder.
class LogFile {
public:
    // The old value is read in the initializer list, before the body overwrites the variable. The
    // body needs this->path, since the parameter of the same name has been moved from.
    explicit LogFile(QString path) : path(std::move(path)), previous(qgetenv("FOTOWELD_LOG"))
    {
        qputenv("FOTOWELD_LOG", QFile::encodeName(this->path));
    }
    ~LogFile() { qputenv("FOTOWELD_LOG", previous); }
    // A copy would write the variable a second time when it is destroyed.
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens the file anew on each call, so a polling caller sees what was added since. A file that
    // cannot be opened yet reads as empty text.
    QString Text() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QString path;
    QByteArray previous;
};

class RecoveryTest : public AppFixture {
protected:
    // Work left behind by an instance that was killed: a recovery file nobody holds.
    QString LeaveWork(const QString& originalPath, const QByteArray& projectBytes, const QString& instance = "4242-1")
    {
        // Work is planted before Start(), so the folder cannot be counted on to exist.
        EXPECT_TRUE(QDir().mkpath(RecoveryFolder()));
        return WriteFile("state/fotoweld/" + instance + ".recovery",
            DocumentRecovery::Encode({originalPath, projectBytes}));
    }

    // graf.fotoweld, saved with its images and no markers, is open.
    QString OpenGraf()
    {
        const QString graf = WriteFile("graf.fotoweld", ProjectBytes(ImageProject(0, false)));
        EXPECT_NE(application->OpenDocumentFile(graf), nullptr);
        return graf;
    }

    // Clicks the same image point on each call, in the left pane of the marker view.
    void AddMarker()
    {
        CImageViewMarker& control = DualMarker().leftPane->markerControl;
        Click(control, Qt::RightButton, ClientPointOf(control, 40.0f, 30.0f));
    }

    // Goes through the living application. A test that ends the instance and still needs the path
    // has to take it beforehand.
    QString OwnRecoveryFile() const { return application->GetDocumentRecovery()->GetFilePath(); }
};

TEST_F(RecoveryTest, ChangeIsWrittenWithinTwoSecondsWithItsProject)
{
    Start();
    const QString graf = OpenGraf();
    AddMarker();
    const QString recoveryPath = OwnRecoveryFile();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(recoveryPath); }, WriteWaitMs));

    // Read before the SaveAs() below, because a save can remove the recovery file.
    const std::optional<DocumentRecovery::Contents> contents = DocumentRecovery::Decode(ReadFile(recoveryPath));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->originalPath, graf);
    EXPECT_EQ(contents->documentBytes, SaveAs("now.fotoweld"));
}

// A save or a recovery write that cannot finish loses nothing: the project, the mark and
// the last recovery file all stay.
TEST_F(RecoveryTest, FullDiskCostsNoWork)
{
    Start();
    const QString graf = OpenGraf();
    const QByteArray saved = ReadFile(graf);
    AddMarker();
    const QString recoveryPath = OwnRecoveryFile();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(recoveryPath); }, WriteWaitMs));
    const QByteArray recovered = ReadFile(recoveryPath);
    {
        // The limit ends with this block, so the wait belongs inside it: a delayed recovery write
        // that ran after the brace would succeed and change the file compared below.
        const FileSizeLimit full(8);
        // True says only that the command ran. The failed save shows in the message box and in the
        // document staying modified.
        EXPECT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
        AddMarker();
        // Never satisfied, so the whole 2000 ms pass and the delayed recovery write gets its turn
        // under the limit.
        WaitFor([] { return false; }, WriteWaitMs);
    }
    EXPECT_EQ(ReadFile(graf), saved);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(ReadFile(recoveryPath), recovered);
    // Stops the test here when no message came, as back() on an empty list is undefined.
    ASSERT_FALSE(dialogs->Questions().empty());
    EXPECT_TRUE(dialogs->Questions().back().text.contains("the file exceeds the size limit"))
        << dialogs->Questions().back().text.toStdString();
    // With room again, the next change is kept.
    AddMarker();
    // The file has existed all along, so only a change of its bytes shows a new write.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(recoveryPath) != recovered; }, WriteWaitMs));
    EXPECT_TRUE(DocumentRecovery::Decode(ReadFile(recoveryPath)).has_value());
}

// One way for the unsaved work to stop needing a recovery file.
struct WayBackCase {
    const char* name;
    std::function<void(fw::ScriptedDialogProvider& dialogs, CFotoweldApp& application)> act;
};

// googletest finds this through the argument's namespace and prints the case by name instead of as
// raw bytes.
void PrintTo(const WayBackCase& wayBack, std::ostream* out)
{
    *out << wayBack.name;
}

class RecoveryWayBackTest : public RecoveryTest, public testing::WithParamInterface<WayBackCase> {};

TEST_P(RecoveryWayBackTest, RemovesTheFile)
{
    Start();
    OpenGraf();
    AddMarker();
    const QString recoveryPath = OwnRecoveryFile();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(recoveryPath); }, WriteWaitMs));

    // No waiting after the act: the file has to be gone by the time it returns.
    GetParam().act(*dialogs, *application);
    EXPECT_FALSE(QFile::exists(recoveryPath));
    // Nor does it come back with the next write.
    WaitFor([] { return false; }, DocumentRecovery::WriteDelayMs + 200);
    // The wait ran 200 ms past the write delay, so a write still pending would have left its file
    // by now.
    EXPECT_EQ(RecoveryFiles("*.recovery"), QStringList{});
}

const WayBackCase wayBackCases[] = {
    {"Save", [](fw::ScriptedDialogProvider&, CFotoweldApp& app) {
         EXPECT_TRUE(app.GetMainFrame()->SendCommand(ID_FILE_SAVE));
     }},
    {"UndoToTheSavedState", [](fw::ScriptedDialogProvider&, CFotoweldApp& app) {
         // The marker is the only change since the project was opened, so a single undo reaches
         // the saved state.
         EXPECT_TRUE(app.GetMainFrame()->SendCommand(ID_EDIT_UNDO));
     }},
    {"DiscardedOnNew", [](fw::ScriptedDialogProvider& dialogs, CFotoweldApp& app) {
         // Declines to save the changes; queued first because the command asks while it runs.
         dialogs.AnswerMessageBox(IDNO);
         EXPECT_TRUE(app.GetMainFrame()->SendCommand(ID_FILE_NEW));
     }},
    {"CleanEnd", [](fw::ScriptedDialogProvider&, CFotoweldApp& app) { app.ExitInstance(); }},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(WayBack, RecoveryWayBackTest, testing::ValuesIn(wayBackCases),
    [](const testing::TestParamInfo<WayBackCase>& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, ACleanEndLeavesNothingInTheFolder)
{
    Start();
    OpenGraf();
    AddMarker();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(OwnRecoveryFile()); }, WriteWaitMs));
    // Destroying the application is the clean end here. The pattern below matches everything, so a
    // lock file left behind fails the test too.
    application.reset();
    EXPECT_EQ(RecoveryFiles("*"), QStringList{});
}

TEST_F(RecoveryTest, YesRestoresTheWorkAsUnsavedChangesOfTheOriginalProject)
{
    const QByteArray saved = ProjectBytes(ImageProject(0, false));
    const QString graf = WriteFile("graf.fotoweld", saved);
    // The left work (4, true) differs from the saved project (0, false), so the checks below can
    // tell which of them was loaded.
    const QString left = LeaveWork(graf, ProjectBytes(ImageProject(4, true)));
    dialogs->AnswerMessageBox(IDYES);
    Start();

    ASSERT_EQ(Messages(), QStringList{"Fotoweld was not closed properly. Restore the unsaved work on graf.fotoweld?"});
    EXPECT_EQ(dialogs->Questions().front().type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Document().GetPathName(), graf);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(Frame().windowTitle(), "graf.fotoweld[*] - Fotoweld");
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
    // Restoring leaves the original file alone; only the save further down writes the work into
    // it.
    EXPECT_EQ(ReadFile(graf), saved);
    // Taken over: this instance's own file holds the work now.
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(OwnRecoveryFile()));

    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    EXPECT_EQ(ReadFile(graf), ProjectBytes(ImageProject(4, true)));
    EXPECT_EQ(RecoveryFiles("*.recovery"), QStringList{});
}

TEST_F(RecoveryTest, NoDeletesTheWorkAndAnUntitledProjectIsNamedSo)
{
    // An empty original path marks a project that was never saved.
    const QString left = LeaveWork(QString(), ProjectBytes(ImageProject(2, false)));
    dialogs->AnswerMessageBox(IDNO);
    Start();
    ASSERT_EQ(Messages(), QStringList{"Fotoweld was not closed properly. Restore the unsaved work on Untitled?"});
    EXPECT_EQ(RecoveryFiles("4242-1*"), QStringList{}); // its lock file too
    EXPECT_FALSE(Document().IsModified());
    EXPECT_TRUE(DualMarker().leftPane->markerControl.GetMarkers().empty());
}

struct DamageCase {
    const char* name;
    std::function<QByteArray(const QByteArray& good)> damage;
};

void PrintTo(const DamageCase& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedRecoveryTest : public RecoveryTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecoveryTest, IsReportedOnceAndSetAsideAndTheStartGoesOn)
{
    // Starts from a well-formed file, so the case's damage is the only thing wrong with it.
    const QByteArray good = DocumentRecovery::Encode({QString(), ProjectBytes(ImageProject(4, true))});
    ASSERT_TRUE(QDir().mkpath(RecoveryFolder()));
    const QString left = WriteFile("state/fotoweld/4242-1.recovery", GetParam().damage(good));
    dialogs->AnswerMessageBox(IDYES); // were the work offered, the answer would be Yes
    Start();

    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().front(), "The unsaved work kept from an earlier session could not be read. The file has been "
                                  "set aside as \"" + left + ".damaged\".");
    EXPECT_EQ(dialogs->Questions().front().type, UINT(MB_OK | MB_ICONWARNING));
    // The pattern also covers the original name and the lock file, so neither may remain beside
    // the renamed file.
    EXPECT_EQ(RecoveryFiles("4242-1*"), QStringList{"4242-1.recovery.damaged"});
    EXPECT_FALSE(Document().IsModified());
    EXPECT_TRUE(Frame().isVisible());

    // The first application is destroyed before the next is made, and the questions are cleared so
    // that only the second start's messages count.
    application.reset();
    dialogs->ClearQuestions();
    application = std::make_unique<CFotoweldApp>();
    Start();
    EXPECT_EQ(Messages(), QStringList{});
}

// The third case passes the length 4 explicitly, because its literal holds zero bytes and would
// otherwise end at the first one.
const DamageCase damageCases[] = {
    {"Empty", [](const QByteArray&) { return QByteArray(); }},
    {"NotARecoveryFile", [](const QByteArray& good) { return "XX" + good.mid(2); }},
    {"PathLongerThanTheFile", [](const QByteArray& good) { return good.left(8) + QByteArray("\xFF\xFF\x00\x00", 4); }},
    // The project's own layout check refuses it before the user is asked.
    {"ProjectCutShort", [](const QByteArray& good) { return good.left(good.size() - 5); }},
};

INSTANTIATE_TEST_SUITE_P(Damage, DamagedRecoveryTest, testing::ValuesIn(damageCases),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, FilesOfARunningInstanceAreNeitherOfferedNorTouchedAndTwoInstancesNeverShareOne)
{
    const QString others = LeaveWork(QString(), ProjectBytes(ImageProject(2, false)), "777-abc");
    // Held by this test until it returns, which makes 777-abc look like a running instance. The
    // name before the extension has to match the recovery file's.
    QLockFile running(RecoveryFolder() + "/777-abc.lock");
    ASSERT_TRUE(running.tryLock(0));
    // The lock file of an instance that ended while it had nothing to recover.
    QProcess ended;
    // A program that ends at once supplies the id of a process that is no longer running.
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted(20000));
    // Has to be read before waitForFinished(), since QProcess reports 0 once the process has
    // ended.
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(20000));
    // A QLockFile's file begins with its owner's process id on a line of its own.
    WriteFile("state/fotoweld/888-def.lock", QByteArray::number(endedPid) + '\n');
    Start();

    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_TRUE(QFile::exists(others));
    EXPECT_TRUE(QFile::exists(RecoveryFolder() + "/777-abc.lock"));
    EXPECT_FALSE(QFile::exists(RecoveryFolder() + "/888-def.lock"));

    // Made in the same process while the application still holds its own, so the process id alone
    // could not keep the two names apart.
    fw::DocumentRecovery second(*application->GetDocTemplate(), "fotoweld");
    EXPECT_NE(second.GetFilePath(), OwnRecoveryFile());
    EXPECT_NE(second.GetFilePath(), others);
}

struct ObstacleCase {
    const char* name;
    // True puts the obstacle up before Start(), when the own recovery file has no name yet and
    // block gets an empty path.
    bool beforeStart;
    // Puts the obstacle up, given the state folder and the instance's own recovery file.
    std::function<void(const QString& stateFolder, const QString& ownFile)> block;
    // %1 becomes the state folder. The text is searched for within the log, so it may stop in
    // mid-line, as the second case does before the file's name.
    const char* logLine;
};

void PrintTo(const ObstacleCase& obstacle, std::ostream* out)
{
    *out << obstacle.name;
}

class RecoveryObstacleTest : public RecoveryTest, public testing::WithParamInterface<ObstacleCase> {};

TEST_P(RecoveryObstacleTest, IsLoggedAndTheWorkStaysInTheWindowAndSaves)
{
    // Made before Start(), so that messages from the application's construction and start are
    // caught as well.
    const LogFile log(folder.filePath("log.txt"));
    if (GetParam().beforeStart)
        GetParam().block(RecoveryFolder(), QString());
    Start();
    const QString graf = OpenGraf();
    if (!GetParam().beforeStart)
        GetParam().block(RecoveryFolder(), OwnRecoveryFile());
    AddMarker();

    const QString logLine = QString::fromUtf8(GetParam().logLine).arg(RecoveryFolder());
    EXPECT_TRUE(WaitFor([&] { return log.Text().contains(logLine); }, WriteWaitMs)) << log.Text().toStdString();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    EXPECT_EQ(ReadFile(graf), SaveAs("again.fotoweld"));
    EXPECT_EQ(DualMarker().leftPane->markerControl.GetMarkers().size(), 1u);
}

const ObstacleCase obstacleCases[] = {
    {"StateFolderIsAFile", true,
        [](const QString& stateFolder, const QString&) {
            // A file takes the folder's place. Its parent is made first, or the open would fail.
            QFile file(stateFolder);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(stateFolder).path()) && file.open(QIODevice::WriteOnly));
        },
        "DocumentRecovery::DocumentRecovery() - cannot make the folder \"%1\" - no recovery files"},
    {"RecoveryFileIsAFolder", false,
        [](const QString&, const QString& ownFile) { EXPECT_TRUE(QDir().mkpath(ownFile)); },
        "DocumentRecovery::Write() - cannot write \"%1/"},
};

INSTANTIATE_TEST_SUITE_P(Obstacle, RecoveryObstacleTest, testing::ValuesIn(obstacleCases),
    [](const testing::TestParamInfo<ObstacleCase>& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, ExportAndFindPairsNeitherOfferNorTouchLeftWork)
{
    const QByteArray work = ProjectBytes(ImageProject(2, false));
    const QString left = LeaveWork(QString(), work);
    const QString project = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    const QString photos = QStringLiteral(FOTOWELD_TEST_DATA);
    // Both runs use the same folder, one after the other, so each must leave the planted file as
    // it was.
    for (const QStringList& arguments : {QStringList{"--export", project, folder.filePath("out.png")},
             QStringList{"--find-pairs", photos + "/chelsea-primary.jpg", photos + "/chelsea-secondary.jpg",
                 folder.filePath("found.fotoweld")}}) {
        QProcess process; // the state folder is this test's: XDG_STATE_HOME is inherited
        process.start(FOTOWELD_EXECUTABLE, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // Matches every name, so a lock file or recovery file of the child process would show up
        // here.
        EXPECT_EQ(RecoveryFiles("*"), QStringList{"4242-1.recovery"}) << arguments.front().toStdString();
        EXPECT_EQ(DocumentRecovery::Decode(ReadFile(left))->documentBytes, work);
    }
}

} // namespace
} // namespace apptest
