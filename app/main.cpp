#include "app/BatchExport.h"
#include "app/FotoweldApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // An export shows no window; the platform must be chosen before Qt starts.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool exporting = CBatchExport::IsRequested(arguments);
    int outcomeStream = -1;
    if (exporting) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        outcomeStream = CBatchExport::DivertDiagnostics();
    }
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    CFotoweldApp application;
    if (exporting)
        return CBatchExport::Run(application, QApplication::arguments().mid(1), outcomeStream);
    return application.Run();
}
