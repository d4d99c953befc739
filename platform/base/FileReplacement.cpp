#include "platform/base/FileReplacement.h"

#include "platform/base/FileFailure.h"
#include "platform/base/NativePath.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

// Attempts at a free temporary name before giving up.
constexpr int NameAttempts = 16;
// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int LinkHops = 40;

const QString TemporaryPrefix = QStringLiteral(".fotoweld-");

// A short name of its own, so that a target name near the file system's limit still fits;
// the process id tells a later run whether its writer still lives.
QString TemporaryNameIn(const QString& folder)
{
    return folder + '/' + TemporaryPrefix
        + QStringLiteral("%1-%2.tmp").arg(getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString NameOf(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The file the path finally names, symbolic links followed (the last one may point at a
// file still to be made). Nothing, with errno set, on a loop or a failed read of a link.
std::optional<QString> FollowLinks(QString path)
{
    for (int hop = 0; hop < LinkHops; ++hop) {
        struct stat status {};
        if (lstat(NativePath(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(NativePath(path).constData(), target, sizeof target - 1);
        if (length < 0)
            return std::nullopt;
        const QString link = PathFromNative(QByteArray(target, length));
        path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Nobody may write it, or this process may not.
bool IsWriteProtected(const QString& path, const struct stat& status)
{
    return (status.st_mode & 0222) == 0 || access(NativePath(path).constData(), W_OK) != 0;
}

// The new name is on the disk too, not only the data it names.
void SyncFolder(const QString& folder)
{
    const int fd = open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool ProcessHasEnded(pid_t process)
{
    return kill(process, 0) != 0 && errno == ESRCH;
}

ssize_t WriteThrough(void* cookie, const char* data, size_t size)
{
    // A short count marks the stream as failed; a negative one would corrupt its buffer.
    return static_cast<FileReplacement*>(cookie)->Write(data, size) ? ssize_t(size) : 0;
}

} // namespace

bool NamesOneOf(const QString& path, const QStringList& files)
{
    struct stat target {};
    if (stat(NativePath(path).constData(), &target) != 0)
        return false;
    for (const QString& file : files) {
        struct stat other {};
        if (!file.isEmpty() && stat(NativePath(file).constData(), &other) == 0 && other.st_dev == target.st_dev
            && other.st_ino == target.st_ino)
            return true;
    }
    return false;
}

FileReplacement::FileReplacement(const QString& path, const QStringList& inputs)
{
    if (const HRESULT refused = Refusal(path, inputs); FAILED(refused)) {
        Fail(refused);
        return;
    }
    RemoveLeftTemporaries(folder);
    Fail(CreateTemporary());
}

FileReplacement::~FileReplacement()
{
    if (fd >= 0)
        close(fd);
    if (!committed && !temporaryPath.isEmpty())
        unlink(NativePath(temporaryPath).constData());
}

void FileReplacement::Fail(HRESULT failure)
{
    if (SUCCEEDED(result))
        result = failure;
}

HRESULT FileReplacement::Refusal(const QString& path, const QStringList& inputs)
{
    if (path.isEmpty())
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const std::optional<QString> followed = FollowLinks(path);
    if (!followed)
        return FileErrorResult(errno);
    targetPath = AbsolutePath(*followed);
    folder = FolderOf(targetPath);
    struct stat status {};
    if (stat(NativePath(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (stat(NativePath(targetPath).constData(), &status) != 0) {
        if (errno != ENOENT)
            return FileErrorResult(errno);
    } else if (S_ISDIR(status.st_mode)) {
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    } else if (!S_ISREG(status.st_mode)) {
        // A FIFO would hang the write, and a device would be replaced by a plain file.
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    } else if (IsWriteProtected(targetPath, status)) {
        return HRESULT_FROM_WIN32(ERROR_FILE_READ_ONLY);
    } else if (NamesOneOf(targetPath, inputs)) {
        return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    }
    if (NativePath(NameOf(targetPath)).size() > NAME_MAX)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    return S_OK;
}

HRESULT FileReplacement::CreateTemporary()
{
    // Opened for reading too, so what was written can be read back. The mode is that of any
    // new file (the umask applies), so a new result is readable like the user's other files.
    fd = open(NativePath(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0)
        return S_OK;
    // File systems without unnamed files answer one of these.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return CreateNamedTemporary();
    return FileErrorResult(errno);
}

HRESULT FileReplacement::CreateNamedTemporary()
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString candidate = TemporaryNameIn(folder);
        fd = open(NativePath(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = candidate;
            return S_OK;
        }
        if (errno != EEXIST)
            return FileErrorResult(errno);
    }
    return E_ACCESSDENIED;
}

bool FileReplacement::Write(const void* data, std::size_t size)
{
    if (FAILED(result))
        return false;
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            Fail(wrote < 0 ? FileErrorResult(errno) : HRESULT_FROM_WIN32(ERROR_DISK_FULL));
            return false;
        }
        done += std::size_t(wrote);
        written += std::uint64_t(wrote);
    }
    return true;
}

std::FILE* FileReplacement::OpenStream()
{
    return fopencookie(this, "w", {nullptr, WriteThrough, nullptr, nullptr});
}

HRESULT FileReplacement::ReadBack(std::vector<unsigned char>& bytes) const
{
    return ReadBack(0, std::size_t(written), bytes);
}

HRESULT FileReplacement::ReadBack(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes) const
{
    if (FAILED(result))
        return result;
    if (offset > written || count > written - offset)
        return E_INVALIDARG;
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? FileErrorResult(errno) : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        done += std::size_t(got);
    }
    return S_OK;
}

HRESULT FileReplacement::AppendFrom(const FileReplacement& other, std::uint64_t offset)
{
    // A block at a time: a file of any size costs one block of memory.
    constexpr std::size_t BlockBytes = std::size_t{4} << 20;
    std::vector<unsigned char> block;
    for (std::uint64_t at = offset; at < other.written; at += block.size()) {
        if (const HRESULT read = other.ReadBack(at, std::size_t(std::min<std::uint64_t>(BlockBytes, other.written - at)), block);
            FAILED(read))
            return read;
        if (!Write(block.data(), block.size()))
            return result;
    }
    return result;
}

HRESULT FileReplacement::Commit()
{
    if (FAILED(result) || committed)
        return FAILED(result) ? result : HRESULT(E_UNEXPECTED);
    // Space is only certain once the data is on the disk (delayed allocation, quotas), and a
    // file shorter than what was written means a write was lost.
    struct stat status {};
    if (fsync(fd) != 0)
        Fail(FileErrorResult(errno));
    else if (fstat(fd, &status) != 0)
        Fail(FileErrorResult(errno));
    else if (std::uint64_t(status.st_size) != written)
        Fail(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
    else
        Fail(KeepTargetOwnership());
    if (SUCCEEDED(result))
        Fail(LinkAndRename());
    // The data is synced: closing can report nothing the sync has not, and after the rename a
    // failure would call a replaced file not saved.
    close(fd);
    fd = -1;
    if (FAILED(result))
        return result;
    committed = true;
    SyncFolder(folder);
    return S_OK;
}

HRESULT FileReplacement::KeepTargetOwnership() const
{
    struct stat target {};
    if (stat(NativePath(targetPath).constData(), &target) != 0)
        return S_OK; // a new file
    if (!S_ISREG(target.st_mode))
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    if (fchmod(fd, target.st_mode & 07777) != 0)
        return FileErrorResult(errno);
    // Only a privileged process may give a file away; anyone else keeps their own.
    [[maybe_unused]] const int ownerKept = fchown(fd, target.st_uid, target.st_gid);
    return S_OK;
}

// rename() is atomic: the target's name holds either the old file or the new one. An unnamed
// file gets a name of our pattern first, for the moment until the rename.
HRESULT FileReplacement::LinkAndRename()
{
    QString named = temporaryPath;
    for (int attempt = 0; named.isEmpty() && attempt < NameAttempts; ++attempt) {
        const QString candidate = TemporaryNameIn(folder);
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
        if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, NativePath(candidate).constData(), AT_SYMLINK_FOLLOW) == 0)
            named = candidate;
        else if (errno != EEXIST)
            return FileErrorResult(errno);
    }
    if (named.isEmpty())
        return E_ACCESSDENIED;
    if (rename(NativePath(named).constData(), NativePath(targetPath).constData()) != 0) {
        const int error = errno;
        unlink(NativePath(named).constData());
        return FileErrorResult(error);
    }
    temporaryPath.clear();
    return S_OK;
}

void FileReplacement::RemoveLeftTemporaries(const QString& folder)
{
    static const QRegularExpression Pattern(
        QStringLiteral("^\\.fotoweld-([0-9]+)-[0-9a-f]{8}\\.tmp$"));
    DIR* const entries = opendir(NativePath(folder).constData());
    if (!entries)
        return;
    while (const dirent* entry = readdir(entries)) {
        const QRegularExpressionMatch match = Pattern.match(PathFromNative(entry->d_name));
        if (!match.hasMatch())
            continue;
        const pid_t writer = pid_t(match.captured(1).toLongLong());
        if (writer != getpid() && ProcessHasEnded(writer))
            unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

} // namespace base
