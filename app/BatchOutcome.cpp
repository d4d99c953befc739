/*
 * Gives the runs without a window a common start and a common form for failures, both built on the
 * framework's dialog provider and native path conversion.
 */
#include "app/BatchOutcome.h"

#include "app/FotoweldApp.h"
#include "platform/base/NativePath.h"
#include "platform/framework/ScriptedDialogProvider.h"

#include <QDir>

#include <cstdio>
#include <memory>

namespace batch {

QString Quoted(const QString& path)
{
    return '"' + QDir::toNativeSeparators(path) + '"';
}

void PrintFailure(int stream, const QString& line)
{
    dprintf(stream, "fotoweld: %s\n", base::NativePath(line).constData());
}

std::optional<QString> StartUnattended(CFotoweldApp& application)
{
    // Installed before the start, so that a question raised while starting is covered too.
    fw::DialogProvider::Install(std::make_unique<fw::ScriptedDialogProvider>());
    if (!application.StartWorkspaces())
        return QStringLiteral("cannot start the workspaces");
    return std::nullopt;
}

} // namespace batch
