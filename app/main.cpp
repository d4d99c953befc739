#include "app/BatchExport.h"
#include "app/BatchFindPairs.h"
#include "app/FotoweldApp.h"
#include "graphics/ImageMemory.h"
#include "platform/framework/CommandLineInfo.h"
#include "platform/base/NativePath.h"

#include <QApplication>

int main(int argc, char** argv)
{
    KeepImageMemoryForReuse();
    // An export or a pair search shows no window; the platform must be chosen before Qt starts.
    const QStringList requested = base::ArgumentsFromNative(argc, argv);
    const bool findingPairs = CBatchFindPairs::IsRequested(requested);
    const bool exporting = CBatchExport::IsRequested(requested) || findingPairs;
    const fw::CommandLineInfo::ShellCommand command = fw::CommandLineInfo::Parse(requested).shellCommand;
    // Printing the usage or the version needs no display either.
    if (exporting || command == fw::CommandLineInfo::AppHelp || command == fw::CommandLineInfo::AppVersion)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int outcomeStream = exporting ? CBatchExport::DivertDiagnostics() : -1;
    QApplication qtApplication(argc, argv);
    // The version is set once, in the build; --version prints "fotoweld VERSION".
    QApplication::setApplicationName(QStringLiteral("fotoweld"));
    QApplication::setApplicationVersion(QStringLiteral(FOTOWELD_VERSION));
    // Without the options Qt took; file names keep their bytes, which QApplication::arguments()
    // would not.
    const QStringList arguments = base::ArgumentsFromNative(argc, argv);
    CFotoweldApp application;
    if (findingPairs)
        return CBatchFindPairs::Run(application, arguments, outcomeStream);
    if (exporting)
        return CBatchExport::Run(application, arguments, outcomeStream);
    application.SetCommandLine(arguments);
    return application.Run();
}
