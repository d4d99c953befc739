#pragma once
// What tells whether a file changed on disk: which file the name holds, its size and its
// modification time.

#include <QString>

#include <cstdint>
#include <optional>

namespace base {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// Nothing when nothing can be read at `path` (links are followed).
std::optional<FileStamp> StampOf(const QString& path);

} // namespace base
