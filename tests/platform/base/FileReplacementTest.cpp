/*
 * Runs base::FileReplacement against real files in a temporary folder and checks what is on disk
 * afterwards. A replacement resolves its target when constructed, takes bytes through Write or a
 * stream, and changes the target only at Commit; a failure met on the way is still reported there.
 * The tests cover successful replacement, abandoned replacement, targets refused from the start,
 * writes that run out of room and a writer killed halfway. Most of them compare both the target's
 * contents and the folder's list of names, so that a damaged old file and a leftover temporary
 * file are both noticed.
 */
#include "platform/base/FileFailure.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/NativePath.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The two differ in length as well as text, 16 bytes against 33, so a partial overwrite matches
// neither. Both are longer than the 8-byte limit used further down.
const QByteArray OldContents = "the old contents";
const QByteArray NewContents = "the new contents, a little longer";

class FileReplacementTest : public testing::Test {
protected:
    QString PathOf(const QString& name) const { return folder.path() + '/' + name; }

    // ASSERT macros need a function returning void. A failure here is recorded and leaves this
    // helper, but the calling test carries on.
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The marker text keeps a missing or unreadable file distinct from an empty one.
    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // Every name in the folder, hidden ones too: a temporary file left behind shows here.
    QStringList Entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
    }
    // The result of Write is dropped on purpose of the callers' checks: they see a failed write
    // only through the code that Commit returns.
    static HRESULT Replace(const QString& path, const QByteArray& bytes, const QStringList& inputs = {})
    {
        base::FileReplacement replacement(path, inputs);
        replacement.Write(bytes.constData(), std::size_t(bytes.size()));
        return replacement.Commit();
    }

    QTemporaryDir folder;
};

TEST_F(FileReplacementTest, NewFileGetsTheBytesAndNothingElseIsLeft)
{
    ASSERT_EQ(Replace(PathOf("project.fotoweld"), NewContents), S_OK);
    EXPECT_EQ(ReadBytes(PathOf("project.fotoweld")), NewContents);
    EXPECT_EQ(Entries(), QStringList{"project.fotoweld"});
}

TEST_F(FileReplacementTest, ExistingFileIsReplacedAndKeepsItsMode)
{
    const QString path = PathOf("project.fotoweld");
    WriteBytes(path, OldContents);
    // 0640 differs from 0644, which a newly created file commonly gets under a umask of 022, so a
    // replacement that took the default mode would be noticed.
    ASSERT_EQ(chmod(base::NativePath(path).constData(), 0640), 0);
    ASSERT_EQ(Replace(path, NewContents), S_OK);
    EXPECT_EQ(ReadBytes(path), NewContents);
    struct stat status {};
    ASSERT_EQ(stat(base::NativePath(path).constData(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permission, set-id and sticky
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), QStringList{"project.fotoweld"});
}

// The name gets a new file atomically; the other names keep the old one, as editors do.
TEST_F(FileReplacementTest, HardLinkedTargetIsReplacedAndTheOtherNameKeepsTheOldContents)
{
    const QString first = PathOf("first.png");
    const QString second = PathOf("second.png");
    WriteBytes(first, OldContents);
    ASSERT_EQ(link(base::NativePath(first).constData(), base::NativePath(second).constData()), 0);
    ASSERT_EQ(Replace(first, NewContents), S_OK);
    EXPECT_EQ(ReadBytes(first), NewContents);
    // Both names shared one inode before the replacement. Writing into the old file in place would
    // have changed the contents seen here too.
    EXPECT_EQ(ReadBytes(second), OldContents);
    EXPECT_EQ(Entries(), (QStringList{"first.png", "second.png"}));
}

TEST_F(FileReplacementTest, SymbolicLinksAreWrittenThroughAndStay)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("real"));
    const QString target = PathOf("real/target.png");
    WriteBytes(target, OldContents);
    // A relative link to a relative link: each is read against its own folder.
    ASSERT_EQ(symlink("real/target.png", base::NativePath(PathOf("inner.png")).constData()), 0);
    ASSERT_EQ(symlink("inner.png", base::NativePath(PathOf("outer.png")).constData()), 0);
    base::FileReplacement replacement(PathOf("outer.png"));
    // The path is resolved through both links, outer to inner to real/target.png, already at
    // construction, before anything is written.
    EXPECT_EQ(replacement.TargetPath(), QDir::cleanPath(target));
    ASSERT_TRUE(replacement.Write(NewContents.constData(), std::size_t(NewContents.size())));
    ASSERT_EQ(replacement.Commit(), S_OK);
    EXPECT_EQ(ReadBytes(target), NewContents);
    EXPECT_TRUE(QFileInfo(PathOf("outer.png")).isSymLink());
    EXPECT_TRUE(QFileInfo(PathOf("inner.png")).isSymLink());
    // Entries() lists only the top folder, so the folder that holds the resolved target is checked
    // for leftovers separately.
    EXPECT_EQ(QDir(PathOf("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.png"});
}

TEST_F(FileReplacementTest, UncommittedReplacementLeavesTheTargetAndNoTemporaryFile)
{
    const QString path = PathOf("project.fotoweld");
    WriteBytes(path, OldContents);
    {
        // The inner block destroys the replacement without a Commit, and the checks after it see
        // what the destructor leaves behind.
        base::FileReplacement replacement(path);
        ASSERT_TRUE(replacement.Write(NewContents.constData(), std::size_t(NewContents.size())));
        std::vector<unsigned char> readBack;
        // The new bytes can be read back through the replacement before Commit, while the target's
        // name still leads to the old contents.
        ASSERT_EQ(replacement.ReadBack(readBack), S_OK);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(readBack.data()), qsizetype(readBack.size())), NewContents);
    }
    EXPECT_EQ(ReadBytes(path), OldContents);
    EXPECT_EQ(Entries(), QStringList{"project.fotoweld"});
}

// ---- Targets that are refused: each leaves the folder as it was ----

struct RefusalCase {
    // Used as the suffix of the generated test name, so it may hold only letters, digits and
    // underscores and must be unique.
    const char* name;
    // Makes what the test writes to in `folder`; returns the path handed to the replacement.
    std::function<QString(const QString& folder)> make;
    // The same code is expected right after construction and again from Commit.
    HRESULT expected;
    // The complete failure text, compared for equality and not as a fragment.
    const char* words;
};

// The base fixture is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FileReplacementRefusalTest : public FileReplacementTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(FileReplacementRefusalTest, TargetIsRefusedAndNothingChanges)
{
    const QString path = GetParam().make(folder.path());
    // Taken after `make` has run, so that what the case itself created counts as the starting
    // state.
    const QStringList before = Entries();
    // photo.jpg is named as an input in every case, but only InputUnderAnotherName creates it; in
    // the others the input does not exist.
    base::FileReplacement replacement(path, {folder.path() + "/photo.jpg"});
    EXPECT_EQ(replacement.Result(), GetParam().expected);
    EXPECT_FALSE(replacement.Write(NewContents.constData(), std::size_t(NewContents.size())));
    EXPECT_EQ(replacement.Commit(), GetParam().expected);
    EXPECT_EQ(base::FileFailureText(replacement.Result()), QString::fromUtf8(GetParam().words));
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ReadBytes("/dev/null"), QByteArray()); // still the device, not a file
}

// A plain open of a FIFO for writing waits for a reader, and there is none here, so the target's
// type has to be found out before any such open.
QString Fifo(const QString& folder)
{
    mkfifo(base::NativePath(folder + "/result.png").constData(), 0600);
    return folder + "/result.png";
}

// Links are written through, so what decides the refusal is the device at the end of the link, not
// the link itself.
QString LinkToDevice(const QString& folder)
{
    [[maybe_unused]] const int made = symlink("/dev/null", base::NativePath(folder + "/result.png").constData());
    return folder + "/result.png";
}

// Renaming over a file needs write permission on the folder only, so the file's own read-only mode
// would not stop a replacement by itself. The refusal has to come from looking at that mode.
QString WriteProtected(const QString& folder)
{
    QFile file(folder + "/result.png");
    file.open(QIODevice::WriteOnly);
    file.write(OldContents);
    file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return file.fileName();
}

// The photo under another name: a hard link names the same file.
QString InputUnderAnotherName(const QString& folder)
{
    // This path must match the input that the test passes in. The target has a different name, so
    // comparing path strings would not find the match; the identity of the file has to be
    // compared.
    QFile photo(folder + "/photo.jpg");
    photo.open(QIODevice::WriteOnly);
    photo.write(OldContents);
    [[maybe_unused]] const int made =
        link(base::NativePath(photo.fileName()).constData(), base::NativePath(folder + "/project.fotoweld").constData());
    return folder + "/project.fotoweld";
}

// NameTooLong uses NAME_MAX + 1 one-byte characters, one more than a single name may have.
// MissingFolder also expects that the absent folder is not created, since the list of names must
// stay the same.
INSTANTIATE_TEST_SUITE_P(Targets, FileReplacementRefusalTest,
    testing::Values(
        RefusalCase{"EmptyPath", [](const QString&) { return QString(); }, HRESULT_FROM_WIN32(ERROR_INVALID_NAME),
            "empty path"},
        RefusalCase{"Folder",
            [](const QString& folder) {
                QDir(folder).mkdir("result.png");
                return folder + "/result.png";
            },
            HRESULT_FROM_WIN32(ERROR_DIRECTORY), "is a folder"},
        RefusalCase{"MissingFolder", [](const QString& folder) { return folder + "/missing/result.png"; },
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "folder does not exist"},
        RefusalCase{"Fifo", Fifo, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED), "not a regular file (a FIFO, a device or a socket)"},
        RefusalCase{"LinkToADevice", LinkToDevice, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED),
            "not a regular file (a FIFO, a device or a socket)"},
        RefusalCase{"WriteProtected", WriteProtected, HRESULT_FROM_WIN32(ERROR_FILE_READ_ONLY), "write-protected"},
        RefusalCase{"InputOfTheSameJob", InputUnderAnotherName, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
            "is one of the photos being read"},
        RefusalCase{"NameTooLong", [](const QString& folder) { return folder + '/' + QString(NAME_MAX + 1, 'n'); },
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "file name too long"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- The disk fills up, or the writer is killed: the old file stays whole ----

TEST_F(FileReplacementTest, WriteBeyondTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    const QString path = PathOf("project.fotoweld");
    WriteBytes(path, OldContents);
    base::FileReplacement replacement(path);
    {
        // The limit has a block of its own so that it is gone before Commit runs. 33 bytes cannot
        // fit in 8, so Write fails.
        const FileSizeLimit limit(8);
        EXPECT_FALSE(replacement.Write(NewContents.constData(), std::size_t(NewContents.size())));
    }
    // The limit no longer applies here, so this code is the failure remembered from Write.
    EXPECT_EQ(replacement.Commit(), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(ReadBytes(path), OldContents);
    EXPECT_EQ(Entries(), QStringList{"project.fotoweld"});
}

// A stream that cannot write reports it at its close, and the replacement fails with it.
TEST_F(FileReplacementTest, StreamWritesAreCheckedToo)
{
    const QString path = PathOf("result.png");
    WriteBytes(path, OldContents);
    base::FileReplacement replacement(path);
    std::FILE* stream = replacement.OpenStream();
    ASSERT_NE(stream, nullptr);
    {
        const FileSizeLimit limit(8);
        // The 33 bytes may simply wait in the stream's buffer, so the result of fwrite proves
        // nothing. They reach the file when fclose flushes them, which is why the limit must still
        // hold at that point.
        std::fwrite(NewContents.constData(), 1, std::size_t(NewContents.size()), stream);
        EXPECT_NE(std::fclose(stream), 0);
    }
    // The stream was closed by the test before Commit. Only failure as such is required here, not
    // a particular code.
    EXPECT_TRUE(FAILED(replacement.Commit()));
    EXPECT_EQ(ReadBytes(path), OldContents);
}

// A real full file system, where this process may mount one.
TEST_F(FileReplacementTest, FullDiskFailsAndKeepsTheOldFile)
{
    const QString disk = PathOf("disk");
    ASSERT_TRUE(QDir(folder.path()).mkdir("disk"));
    // Mounting needs privileges that an ordinary test run lacks, hence the skip. The file system
    // holds 64 KiB, enough for the old file but not for the 256 KiB written below.
    if (mount("tmpfs", base::NativePath(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = disk + "/project.fotoweld";
    WriteBytes(path, OldContents);
    const QByteArray large(256 * 1024, 'x');
    // EXPECT and not ASSERT: a failure must not leave the test before the umount below.
    EXPECT_EQ(Replace(path, large), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    // Contents and names are collected first because they vanish with the unmount. The checks wait
    // until after it, and the temporary folder can then be removed.
    const QByteArray kept = ReadBytes(path);
    const QStringList left = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    umount(base::NativePath(disk).constData());
    EXPECT_EQ(kept, OldContents);
    EXPECT_EQ(left, QStringList{"project.fotoweld"});
}

TEST_F(FileReplacementTest, KillDuringTheWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const QString path = PathOf("result.png");
    WriteBytes(path, OldContents);
    // The pipe lets the child report that its first Write has returned. Without it the kill could
    // arrive before the child had written anything.
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        base::FileReplacement replacement(path);
        const QByteArray chunk(64 * 1024, 'x');
        // The loop has no exit, so the child never reaches Commit, the destructor or the test code
        // below. `told` is false in the first pass only, so exactly one byte is sent.
        for (bool told = false;; told = true) {
            replacement.Write(chunk.constData(), std::size_t(chunk.size()));
            if (!told)
                [[maybe_unused]] const ssize_t wrote = write(started[1], "w", 1);
        }
    }
    char signal = 0;
    ASSERT_EQ(read(started[0], &signal, 1), 1);
    // SIGKILL cannot be caught, so no cleanup code runs in the child. Waiting for it ensures that
    // the writer is gone before the folder is examined.
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    close(started[0]);
    close(started[1]);
    // Confirms that the signal ended the child, and not an exit of its own.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(path), OldContents);
    EXPECT_EQ(Entries(), QStringList{"result.png"});
}

// Where the file system has no unnamed files, a kill leaves a named one: the next
// replacement in its folder removes it once its writer has ended, and only then.
TEST_F(FileReplacementTest, TemporaryFilesOfEndedWritersAreRemoved)
{
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
    // from the test process.
    if (ended == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its process id still exists.
    // After this call the id in `left` belongs to no running writer.
    waitpid(ended, nullptr, 0);
    const QString left = QStringLiteral(".fotoweld-%1-0123abcd.tmp").arg(ended);
    // The parent of the test process serves as a writer that is still running, so its file has to
    // survive.
    const QString running = QStringLiteral(".fotoweld-%1-0123abcd.tmp").arg(getppid());
    // Shares the prefix and the ending but has no process id, so it must not be taken for a
    // temporary file.
    const QString other = QStringLiteral(".fotoweld-notes.tmp");
    for (const QString& name : {left, running, other})
        WriteBytes(PathOf(name), OldContents);
    ASSERT_EQ(Replace(PathOf("result.png"), NewContents), S_OK);
    // The list is sorted by name: the dot files come first, and the digits of `running` sort
    // before the letters of `other`. Only `left` has gone.
    EXPECT_EQ(Entries(), (QStringList{running, other, "result.png"}));
}

} // namespace
