#include "app/BatchOutcome.h"

#include "platform/base/NativePath.h"

#include <QDir>

#include <cstdio>

namespace batch {

QString Quoted(const QString& path)
{
    return '"' + QDir::toNativeSeparators(path) + '"';
}

void PrintFailure(int stream, const QString& line)
{
    dprintf(stream, "fotoweld: %s\n", base::NativePath(line).constData());
}

} // namespace batch
