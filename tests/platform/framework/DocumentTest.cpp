/*
 * Takes documents through saving, opening, the recent file list, the command line and drag and
 * drop, with real files in a temporary directory. Commands go through the frame, while file
 * dialogs and message boxes are answered by a script set up beforehand and recorded as questions,
 * which the tests read to see what the user would have been told. Some tests save with DoSave
 * directly to skip the dialog. Tests about a new start end the application and call StartApp
 * again, with the directory and its files staying in place.
 */
#include "tests/platform/framework/TestAppFixture.h"
#include "tests/support/FileBytes.h"

#include "platform/framework/DialogProvider.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "platform/base/NativePath.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {
namespace {

using Kind = fw::ScriptedDialogProvider::Question::Kind;

class DocumentTest : public TestAppFixture {
protected:
    // The old application has to be gone before StartApp creates the next, so what the new one
    // knows must come from stored settings and not from memory.
    void RestartApp()
    {
        app->ExitInstance();
        app.reset();
        StartApp();
    }

    QString PathOf(const QString& name) const { return directory.filePath(name); }

    // File dialogs are left out. The record grows through the whole test, so the counts compared
    // with it are totals since the start, not since the last command.
    std::vector<QString> MessageTexts()
    {
        std::vector<QString> texts;
        for (const auto& question : dialogs->Questions()) {
            if (question.kind == Kind::MessageBox)
                texts.push_back(question.text);
        }
        return texts;
    }

    QTemporaryDir directory;
};

TEST_F(DocumentTest, SaveAsWritesTheSerializedBytesAndOpenReadsThemBack)
{
    app->Doc()->bytes = {1, 2, 0xFF};
    dialogs->AnswerFileDialog(PathOf("project")); // the default extension is added
    ASSERT_TRUE(app->Frame()->SendCommand(ID_FILE_SAVE_AS));

    const QString saved = PathOf("project.fwtest");
    // The file holds a 32-bit little-endian count and then the bytes. The size 7 is passed because
    // the zero bytes of the count would otherwise end the literal early.
    EXPECT_EQ(ReadFileBytes(saved), QByteArray("\x03\x00\x00\x00\x01\x02\xFF", 7));
    EXPECT_EQ(app->Doc()->GetPathName(), saved);
    const auto& saveQuestion = dialogs->Questions().front();
    EXPECT_FALSE(saveQuestion.file.open);
    EXPECT_EQ(saveQuestion.file.filter, "Test Files (*.fwtest)|*.fwtest|All Files (*.*)|*.*||");

    // New empties the document first, so the bytes found after Open can only have come from the
    // file.
    ASSERT_TRUE(app->Frame()->SendCommand(ID_FILE_NEW));
    EXPECT_TRUE(app->Doc()->bytes.empty());
    EXPECT_TRUE(app->Doc()->GetPathName().isEmpty());

    dialogs->AnswerFileDialog(saved);
    ASSERT_TRUE(app->Frame()->SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(app->Doc()->bytes, (std::vector<uint8_t>{1, 2, 0xFF}));
    EXPECT_EQ(app->Doc()->GetTitle(), "project.fwtest");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DocumentTest, SaveWithoutANameAsksForOneAndCancelWritesNothing)
{
    // No answer is scripted, so the file dialog counts as cancelled. The one question recorded is
    // that dialog: giving up a save brings no message box.
    app->Frame()->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(dialogs->Questions().size(), 1u);
    EXPECT_EQ(dialogs->Questions().front().kind, Kind::File);
    EXPECT_TRUE(QDir(directory.path()).isEmpty());
    EXPECT_TRUE(app->Doc()->GetPathName().isEmpty());
}

TEST_F(DocumentTest, SaveThatFailsMidwayLeavesTheOldFileIntact)
{
    const QString path = PathOf("keep.fwtest");
    app->Doc()->bytes = {7, 7, 7};
    ASSERT_TRUE(app->Doc()->DoSave(path));
    const QByteArray before = ReadFileBytes(path);

    // The document is larger than the point of failure, 100000 bytes against 60000, so saving
    // breaks off partway through. The old content must still be there, byte for byte.
    app->Doc()->bytes = std::vector<uint8_t>(100000, 9);
    app->Doc()->failAfter = 60000;
    app->Frame()->SendCommand(ID_FILE_SAVE);

    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{"keep.fwtest"});
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts.front().contains(QDir::toNativeSeparators(path))) << texts.front().toStdString();
}

// Another program, or another instance, wrote the file since it was saved here: Save asks,
// and only Yes writes over it.
TEST_F(DocumentTest, SaveOverAFileChangedOnDiskAsksFirst)
{
    const QString path = PathOf("shared.fwtest");
    app->Doc()->bytes = {1, 2, 3};
    ASSERT_TRUE(app->Doc()->DoSave(path));
    // The second save finds a file that differs from what was first on disk, but by our own hand;
    // it must not be taken for someone else's change.
    ASSERT_TRUE(app->Doc()->DoSave(path));
    EXPECT_TRUE(MessageTexts().empty());
    const QByteArray theirs("written by another instance");
    ASSERT_TRUE(WriteFileBytes(path, theirs));

    app->Frame()->SendCommand(ID_FILE_SAVE); // unanswered: as if cancelled
    EXPECT_EQ(ReadFileBytes(path), theirs);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_TRUE(MessageTexts().front().contains("has changed on disk")) << MessageTexts().front().toStdString();

    dialogs->AnswerMessageBox(IDNO);
    app->Frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(ReadFileBytes(path), theirs);

    dialogs->AnswerMessageBox(IDYES);
    app->Frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("\x03\x00\x00\x00\x01\x02\x03", 7));
    // Saved by us again, it asks no more.
    app->Frame()->SendCommand(ID_FILE_SAVE);
    // The three messages come from the unanswered save, the No and the Yes. The save after the Yes
    // added none, because writing the file made its state on disk the known one again.
    EXPECT_EQ(MessageTexts().size(), 3u);
}

TEST_F(DocumentTest, SaveIntoAMissingFolderFailsWithOneMessage)
{
    app->Doc()->bytes = {1};
    EXPECT_FALSE(app->Doc()->DoSave(PathOf("missing/folder.fwtest")));
    EXPECT_EQ(MessageTexts().size(), 1u);
    // A failed save must not hand its path to the document, or the next Save would go to that path
    // without asking.
    EXPECT_TRUE(app->Doc()->GetPathName().isEmpty());
}

TEST_F(DocumentTest, FailedOpenNamesTheFileOnceAndLeavesAnUntitledDocument)
{
    const QString good = PathOf("good.fwtest");
    app->Doc()->bytes = {5};
    ASSERT_TRUE(app->Doc()->DoSave(good));
    const QString truncated = PathOf("truncated.fwtest");
    ASSERT_TRUE(WriteFileBytes(truncated, QByteArray("\x09\x00\x00\x00\x01", 5))); // 9 bytes announced, 1 present

    EXPECT_EQ(app->OpenDocumentFile(truncated), nullptr);

    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts.front().contains(QDir::toNativeSeparators(truncated))) << texts.front().toStdString();
    EXPECT_TRUE(app->Doc()->GetPathName().isEmpty()) << "a later Save must not overwrite a file";
    EXPECT_EQ(ReadFileBytes(good), QByteArray("\x01\x00\x00\x00\x05", 5));
}

TEST_F(DocumentTest, MissingFileIsReportedAndDroppedFromTheRecentFiles)
{
    const QString path = PathOf("gone.fwtest");
    app->Doc()->bytes = {1};
    // Saving is what puts the path into the recent list, so the first recent file command refers
    // to it after the file has been removed.
    ASSERT_TRUE(app->Doc()->DoSave(path));
    QFile::remove(path);

    app->Frame()->SendCommand(ID_FILE_MRU_FILE1);

    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0);
    EXPECT_FALSE(app->Frame()->QueryCommandState(ID_FILE_MRU_FILE1).IsEnabled());
}

TEST_F(DocumentTest, RecentFileListKeepsTheFourNewestAndSurvivesARestart)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << PathOf(QStringLiteral("p%1.fwtest").arg(i));
        ASSERT_TRUE(app->Doc()->DoSave(paths.back()));
    }
    ASSERT_TRUE(app->OpenDocumentFile(paths[3])); // an entry already listed moves to the front
    // Saving p0 to p5 leaves p5, p4, p3, p2, as p0 and p1 fall off the end. Opening p3 moves it
    // forward without a second entry: p3, p5, p4, p2.
    const QStringList expected{paths[3], paths[5], paths[4], paths[2]};
    EXPECT_EQ(app->GetRecentFileList()->Paths(), expected);

    RestartApp();
    EXPECT_EQ(app->GetRecentFileList()->Paths(), expected);

    // Recent file commands have consecutive ids, so adding 2 picks the third entry, p4.
    ASSERT_TRUE(app->Frame()->SendCommand(ID_FILE_MRU_FILE1 + 2));
    EXPECT_EQ(app->Doc()->GetPathName(), paths[4]);
}

// A name that is not UTF-8 is saved under exactly its bytes and opens from the command line.
TEST_F(DocumentTest, NameThatIsNotUtf8IsSavedAndOpenedByItsBytes)
{
    const QByteArray bytes = QFile::encodeName(directory.path()) + "/latin1-\xE9.fwtest";
    const QString path = base::PathFromNative(bytes);
    app->Doc()->bytes = {4, 2};
    ASSERT_TRUE(app->Doc()->DoSave(path));
    // stat gets the raw bytes and not a converted name, so it succeeds only if the file on disk
    // has exactly that name.
    struct stat saved {};
    ASSERT_EQ(stat(bytes.constData(), &saved), 0);
    app.reset();

    const char* const argv[] = {"fotoweld", bytes.constData()};
    StartApp(base::ArgumentsFromNative(2, argv));
    EXPECT_EQ(base::NativePath(app->Doc()->GetPathName()), bytes);
    EXPECT_EQ(app->Doc()->bytes, (std::vector<uint8_t>{4, 2}));
    EXPECT_TRUE(MessageTexts().empty());
}

// A save killed on a file system without unnamed files leaves a named temporary file; the
// next start removes it beside the recent projects, once its writer has ended.
TEST_F(DocumentTest, TemporaryFileOfAnEndedSaveBesideARecentProjectGoesAtTheNextStart)
{
    ASSERT_TRUE(app->Doc()->DoSave(PathOf("recent.fwtest")));
    // The child exists to supply a process id whose process has certainly ended. It leaves through
    // _exit, so that it runs none of the test program's exit handlers.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    // Until it is waited for, an ended child still occupies its process id and could pass for a
    // living writer.
    waitpid(ended, nullptr, 0);
    const QString left = PathOf(QStringLiteral(".fotoweld-%1-0123abcd.tmp").arg(ended));
    ASSERT_TRUE(WriteFileBytes(left, "half a project"));

    RestartApp();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(PathOf("recent.fwtest")));
}

TEST_F(DocumentTest, ProjectOnTheCommandLineIsOpenedAtStart)
{
    const QString path = PathOf("start.fwtest");
    app->Doc()->bytes = {4, 2};
    ASSERT_TRUE(app->Doc()->DoSave(path));
    app.reset();

    StartApp({path});
    EXPECT_EQ(app->Doc()->GetPathName(), path);
    EXPECT_EQ(app->Doc()->bytes, (std::vector<uint8_t>{4, 2}));
}

TEST_F(DocumentTest, FileDroppedOnTheFrameIsOpened)
{
    const QString path = PathOf("dropped.fwtest");
    app->Doc()->bytes = {8};
    ASSERT_TRUE(app->Doc()->DoSave(path));
    // The save has already given the document this path and content. New clears both, so that the
    // final checks prove the drop and not the save.
    ASSERT_TRUE(app->Frame()->SendCommand(ID_FILE_NEW));
    app->Frame()->DragAcceptFiles();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // Qt delivers a drop to widgets that accepted the drag on entering, so the enter event is sent
    // first and has to be accepted.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app->Frame(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app->Frame(), &drop);

    EXPECT_EQ(app->Doc()->GetPathName(), path);
    EXPECT_EQ(app->Doc()->bytes, std::vector<uint8_t>{8});
}

TEST_F(DocumentTest, FirstDocumentIsNewAndItsViewHadItsInitialUpdate)
{
    EXPECT_EQ(app->Doc()->newDocumentCalls, 1);
    auto* view = dynamic_cast<TestView*>(app->Frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), app->Doc());
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(view->initialUpdates, 1);
    // [*] is Qt's placeholder for the modified mark; windowTitle returns it as set, even while the
    // document is unmodified.
    EXPECT_EQ(app->Frame()->windowTitle(), "Untitled[*] - Test");
    EXPECT_FALSE(app->Frame()->isWindowModified());
}

TEST_F(DocumentTest, ClosingTheFrameDestroysItBeforeExitInstance)
{
    // The frame and its document must both be gone once the events have run, and ExitInstance must
    // still work without them and report success.
    QPointer<fw::FrameWindow> frame = app->Frame();
    frame->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(app->GetDocTemplate()->GetDocument(), nullptr);
    EXPECT_EQ(app->ExitInstance(), 0);
}

} // namespace
} // namespace fwtest
