/*
 * Fills a comparable stamp of a file from a single stat call.
 */
#include "platform/base/FileStamp.h"

#include "platform/base/NativePath.h"

#include <sys/stat.h>

namespace base {

std::optional<FileStamp> StampOf(const QString& path)
{
    struct stat status {};
    // A folder that may not be searched gives nothing too, just like a missing file.
    if (stat(NativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
        std::int64_t(status.st_mtim.tv_sec), std::int64_t(status.st_mtim.tv_nsec)};
}

} // namespace base
