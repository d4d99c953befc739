/*
 * Reads the arguments in order and stops at the first option, known or not, so "a.prj --help"
 * yields AppHelp, while an empty list leaves FileNew.
 */
#include "platform/framework/CommandLineInfo.h"

#include "platform/base/NativePath.h"

namespace fw {

CommandLineInfo CommandLineInfo::Parse(const QStringList& arguments)
{
    CommandLineInfo info;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            info.shellCommand = AppHelp;
            return info;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            info.shellCommand = AppVersion;
            return info;
        }
        // A file whose name starts with a dash must be given with a path, such as "./-a".
        if (argument.startsWith('-')) {
            info.shellCommand = AppHelp;
            info.unknownOption = argument;
            return info;
        }
        // The first file name wins; later ones are ignored.
        if (info.fileName.isEmpty()) {
            info.shellCommand = FileOpen;
            info.fileName = base::AbsolutePath(argument);
        }
    }
    return info;
}

} // namespace fw
