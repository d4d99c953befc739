#include <benchmark/benchmark.h>

#include <QApplication>

// One QApplication for the process, as the controls need it; run with QT_QPA_PLATFORM=offscreen.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
