#include "app/BatchOutcome.h"

#include <QDir>

namespace batch {

QString Quoted(const QString& path)
{
    return '"' + QDir::toNativeSeparators(path) + '"';
}

} // namespace batch
