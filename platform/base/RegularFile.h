#pragma once
// Reads a whole file named by outside data (a project, a photo) without trusting the path:
// a FIFO, a device or a directory is refused before anything is read, so nothing can block
// forever or grow without end, and a file larger than `maxBytes` is refused by its size.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace base {

struct RegularFileRead {
    enum class Failure { None, Missing, NotRegular, TooLarge, System, OutOfMemory };

    QByteArray bytes;            // the whole file when failure is None
    Failure failure = Failure::None;
    int error = 0;               // errno for Failure::System
    std::int64_t size = 0;       // the file's size, when known

    bool Succeeded() const { return failure == Failure::None; }
    // One short phrase for a message: "no such file", "not a regular file", ...
    QString Reason() const;
};

RegularFileRead ReadRegularFile(const QString& path, std::int64_t maxBytes);

} // namespace base
