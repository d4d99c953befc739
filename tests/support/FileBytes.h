#pragma once
// A file's whole content, for tests that prepare or compare exact bytes on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

// Empty when the file cannot be opened, so a missing file fails the comparison.
inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the file now holds exactly `bytes`, whatever it held before.
[[nodiscard]] inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
