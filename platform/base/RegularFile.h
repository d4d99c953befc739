#pragma once
// Reads a whole file named by outside data (a project, a photo) without trusting the path:
// a FIFO, a device or a directory is refused before anything is read, so nothing can block
// forever or grow without end, and a file larger than `maxBytes` is refused by its size.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace base {

struct RegularFileRead {
    enum class Failure { None, EmptyPath, Missing, Folder, NotRegular, TooLarge, System, OutOfMemory };

    QByteArray bytes;            // the whole file when failure is None
    Failure failure = Failure::None;
    int error = 0;               // errno for Failure::System and Failure::Missing
    std::int64_t size = 0;       // the file's size, when known

    bool Succeeded() const { return failure == Failure::None; }
    // One short phrase for a message: "no such file", "folder does not exist", "is a folder",
    // "not a regular file", ...
    QString Reason() const;
};

RegularFileRead ReadRegularFile(const QString& path, std::int64_t maxBytes);

// The same file read in steps, so that its first bytes (a photo's header) can tell how large
// the whole may be before it is read. The checks of the path are those above, made once.
class RegularFileReader {
public:
    explicit RegularFileReader(const QString& path);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Failure::None when the file is open; `size` is its size.
    const RegularFileRead& Opened() const { return opened; }
    // Up to `count` bytes from the start, fewer when the file is shorter.
    RegularFileRead ReadStart(std::int64_t count) const;
    // Up to `count` bytes from `offset` on, fewer when the file ends first (none past its end).
    RegularFileRead ReadRange(std::int64_t offset, std::int64_t count) const;
    // The whole file, refused by its size when larger than `maxBytes`.
    RegularFileRead ReadWhole(std::int64_t maxBytes) const;

private:
    int fd = -1;
    RegularFileRead opened;
};

} // namespace base
