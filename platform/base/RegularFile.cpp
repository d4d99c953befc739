/*
 * Opens a path once, checks the open descriptor, and serves reads from it by offset. The
 * constructor leaves either a failure or the file's size in `opened`, and reads start from that
 * stored result, so a refused path gives the same failure on each call. ReadWhole and ReadStart
 * both lead to ReadRange, which fits the range to the stored size and lets ReadAll make the system
 * calls. Reads take their offset as an argument and move no shared file position, so they may come
 * in any order.
 */
#include "platform/base/RegularFile.h"

#include "platform/base/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

RegularFileRead Failed(RegularFileRead::Failure failure, int error = 0, std::int64_t size = 0)
{
    RegularFileRead read;
    read.failure = failure;
    read.error = error;
    read.size = size;
    return read;
}

// Fills `bytes` with the file's bytes from `offset` on; false with errno set when a read fails
// or the file changes size.
bool ReadAll(int fd, QByteArray& bytes, std::int64_t offset)
{
    qsizetype done = 0;
    // One pread may deliver less than was asked. If 10 bytes are wanted at offset 100 and 6
    // arrive, the next turn asks for 4 at 106.
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        // A signal arrived before any byte was read; `done` is unchanged, so the same range is
        // asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            errno = EIO; // shorter than fstat said: changed while read
            return false;
        }
        done += got;
    }
    return true;
}

// Whether the folder that would hold `path` is there.
bool FolderExists(const QString& path)
{
    // A name without a slash lies in the current folder, which counts as there. "/photos/a.jpg"
    // has its last slash at 7 and tests "/photos"; "/a.jpg" has it at 0, where left(0) would be
    // empty, so the root is named outright.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return true;
    struct stat status {};
    return stat(NativePath(slash == 0 ? QStringLiteral("/") : path.left(slash)).constData(), &status) == 0
        && S_ISDIR(status.st_mode);
}

} // namespace

QString RegularFileRead::Reason() const
{
    switch (failure) {
    case Failure::None: return {};
    case Failure::EmptyPath: return QStringLiteral("empty path");
    case Failure::Missing:
        return error == ENOTDIR ? QStringLiteral("folder does not exist") : QStringLiteral("no such file");
    case Failure::Folder: return QStringLiteral("is a folder");
    case Failure::NotRegular: return QStringLiteral("not a regular file");
    case Failure::TooLarge:
        return QStringLiteral("%1 bytes, larger than any such file can be").arg(size);
    case Failure::OutOfMemory: return QStringLiteral("not enough memory to read it");
    case Failure::System: break;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

RegularFileRead ReadRegularFile(const QString& path, std::int64_t maxBytes)
{
    // The reader is a temporary: its descriptor is closed once the result has been made.
    return RegularFileReader(path).ReadWhole(maxBytes);
}

RegularFileReader::RegularFileReader(const QString& path)
{
    if (path.isEmpty()) {
        opened = Failed(RegularFileRead::Failure::EmptyPath);
        return;
    }
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    fd = open(NativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        // open reports ENOENT for a missing file and for a missing folder alike, so the folder is
        // looked up separately and the stored error is chosen from that. Reason() relies on this
        // choice for its two phrases.
        opened = Failed(RegularFileRead::Failure::Missing, FolderExists(path) ? ENOENT : ENOTDIR);
        return;
    }
    if (fd < 0) {
        opened = Failed(RegularFileRead::Failure::System, errno);
        return;
    }
    // The descriptor is examined, not the path, so the checks hold for the very file that is read
    // later, even if the name is given to another file meanwhile.
    struct stat status {};
    if (fstat(fd, &status) != 0)
        opened = Failed(RegularFileRead::Failure::System, errno);
    else if (S_ISDIR(status.st_mode))
        opened = Failed(RegularFileRead::Failure::Folder);
    else if (!S_ISREG(status.st_mode))
        opened = Failed(RegularFileRead::Failure::NotRegular);
    else
        opened.size = status.st_size;
}

RegularFileReader::~RegularFileReader()
{
    // A folder or device that was refused still has its descriptor open until here; after an empty
    // path or a failed open it is -1.
    if (fd >= 0)
        close(fd);
}

RegularFileRead RegularFileReader::ReadStart(std::int64_t count) const
{
    return ReadRange(0, count);
}

RegularFileRead RegularFileReader::ReadRange(std::int64_t offset, std::int64_t count) const
{
    if (!opened.Succeeded())
        return opened;
    RegularFileRead read;
    read.size = opened.size;
    // With a size of 100, offset 90 and count 50 give 10 bytes; offset 120 becomes 100 and gives
    // none, which is still a success. Negative values count as 0.
    const std::int64_t from = std::clamp<std::int64_t>(offset, 0, opened.size);
    try {
        read.bytes.resize(qsizetype(std::clamp<std::int64_t>(count, 0, opened.size - from)));
    } catch (const std::bad_alloc&) {
        return Failed(RegularFileRead::Failure::OutOfMemory, 0, opened.size);
    }
    if (!ReadAll(fd, read.bytes, from))
        return Failed(RegularFileRead::Failure::System, errno, opened.size);
    return read;
}

RegularFileRead RegularFileReader::ReadWhole(std::int64_t maxBytes) const
{
    // A file of exactly `maxBytes` passes. A path that failed to open skips this test and gets its
    // stored failure from ReadRange.
    if (opened.Succeeded() && opened.size > maxBytes)
        return Failed(RegularFileRead::Failure::TooLarge, 0, opened.size);
    return ReadStart(opened.size);
}

} // namespace base
