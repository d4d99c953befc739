#pragma once
// A file's whole content, for tests that compare exact bytes on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

// Empty when the file cannot be opened, so a missing file fails the comparison.
inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
