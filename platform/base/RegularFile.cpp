#include "platform/base/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

RegularFileRead Failed(RegularFileRead::Failure failure, int error = 0, std::int64_t size = 0)
{
    RegularFileRead read;
    read.failure = failure;
    read.error = error;
    read.size = size;
    return read;
}

// Fills `bytes` from `fd`; false with errno set when a read fails or the file changes size.
bool ReadAll(int fd, QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, size_t(bytes.size() - done));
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

} // namespace

QString RegularFileRead::Reason() const
{
    switch (failure) {
    case Failure::None: return {};
    case Failure::Missing: return QStringLiteral("no such file");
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
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const FileDescriptor file(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return Failed(errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Failure::Missing
                                                           : RegularFileRead::Failure::System,
            errno);
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return Failed(RegularFileRead::Failure::System, errno);
    if (!S_ISREG(status.st_mode))
        return Failed(RegularFileRead::Failure::NotRegular);
    if (status.st_size > maxBytes)
        return Failed(RegularFileRead::Failure::TooLarge, 0, status.st_size);
    RegularFileRead read;
    read.size = status.st_size;
    try {
        read.bytes.resize(qsizetype(status.st_size));
    } catch (const std::bad_alloc&) {
        return Failed(RegularFileRead::Failure::OutOfMemory, 0, status.st_size);
    }
    if (!ReadAll(file.Get(), read.bytes))
        return Failed(RegularFileRead::Failure::System, errno, status.st_size);
    return read;
}

} // namespace base
