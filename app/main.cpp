#include "app/BatchDifferences.h"
#include "app/BatchExport.h"
#include "app/BatchFindPairs.h"
#include "app/BatchOutcome.h"
#include "app/FotoweldApp.h"
#include "graphics/ImageMemory.h"
#include "platform/framework/CommandLineInfo.h"
#include "platform/base/NativePath.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    KeepImageMemoryForReuse();
    // An export or a pair search shows no window; the platform must be chosen before Qt starts.
    QStringList requested = base::ArgumentsFromNative(argc, argv);
    const bool verbose = requested.removeAll(batch::VerboseOption) > 0;
    const bool findingPairs = CBatchFindPairs::IsRequested(requested);
    const bool findingDifferences = CBatchDifferences::IsRequested(requested);
    const bool exporting = CBatchExport::IsRequested(requested) || findingPairs || findingDifferences;
    const fw::CommandLineInfo::ShellCommand command = fw::CommandLineInfo::Parse(requested).shellCommand;
    // Printing the usage or the version needs no display either.
    if (exporting || command == fw::CommandLineInfo::AppHelp || command == fw::CommandLineInfo::AppVersion)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without --verbose the diagnostic lines would bury the one line of the outcome.
    const int outcomeStream = !exporting ? -1 : verbose ? STDERR_FILENO : CBatchExport::DivertDiagnostics();
    QApplication qtApplication(argc, argv);
    // The version is set once, in the build; --version prints "fotoweld VERSION".
    QApplication::setApplicationName(QStringLiteral("fotoweld"));
    QApplication::setApplicationVersion(QStringLiteral(FOTOWELD_VERSION));
    // Without the options Qt took; file names keep their bytes, which QApplication::arguments()
    // would not.
    QStringList arguments = base::ArgumentsFromNative(argc, argv);
    arguments.removeAll(batch::VerboseOption);
    CFotoweldApp application;
    if (findingPairs)
        return CBatchFindPairs::Run(application, arguments, outcomeStream);
    if (findingDifferences)
        return CBatchDifferences::Run(application, arguments, outcomeStream);
    if (exporting)
        return CBatchExport::Run(application, arguments, outcomeStream);
    application.SetCommandLine(arguments);
    return application.Run();
}
