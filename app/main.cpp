#include "app/BatchExport.h"
#include "app/BatchFindPairs.h"
#include "app/FotoweldApp.h"
#include "graphics/ImageMemory.h"
#include "platform/framework/CommandLineInfo.h"

#include <QApplication>

int main(int argc, char** argv)
{
    KeepImageMemoryForReuse();
    // An export or a pair search shows no window; the platform must be chosen before Qt starts.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool findingPairs = CBatchFindPairs::IsRequested(arguments);
    const bool exporting = CBatchExport::IsRequested(arguments) || findingPairs;
    const fw::CommandLineInfo::ShellCommand command = fw::CommandLineInfo::Parse(arguments).shellCommand;
    // Printing the usage or the version needs no display either.
    if (exporting || command == fw::CommandLineInfo::AppHelp || command == fw::CommandLineInfo::AppVersion)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int outcomeStream = exporting ? CBatchExport::DivertDiagnostics() : -1;
    QApplication qtApplication(argc, argv);
    // The version is set once, in the build; --version prints "fotoweld VERSION".
    QApplication::setApplicationName(QStringLiteral("fotoweld"));
    QApplication::setApplicationVersion(QStringLiteral(FOTOWELD_VERSION));
    CFotoweldApp application;
    if (findingPairs)
        return CBatchFindPairs::Run(application, QApplication::arguments().mid(1), outcomeStream);
    if (exporting)
        return CBatchExport::Run(application, QApplication::arguments().mid(1), outcomeStream);
    return application.Run();
}
