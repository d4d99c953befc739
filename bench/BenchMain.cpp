#include "bench/SessionChild.h"
#include "graphics/Global.h"
#include "graphics/ImageMemory.h"
#include "platform/base/LogSink.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

namespace {

// Keeps the report readable: information lines are dropped, errors go to stderr.
class ErrorsOnlySink final : public LogSink {
public:
    void Write(const char* line, int level) override
    {
        if (level == LogError)
            std::fprintf(stderr, "%s\n", line);
    }
};

} // namespace

// One QApplication for the process, as the controls need it; run with QT_QPA_PLATFORM=offscreen.
// Memory is handled as the application's start-up sets it.
int main(int argc, char** argv)
{
    KeepImageMemoryForReuse();
    const bool child = argc > 1 && QString::fromLocal8Bit(argv[1]) == bench::SessionChildOption;
    if (!child)
        benchmark::Initialize(&argc, argv);
    if (!child && benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    ErrorsOnlySink sink;
    base::s_pLogSink = &sink;
    if (child) {
        const int status = bench::RunSessionChild(QApplication::arguments().mid(2));
        base::s_pLogSink = nullptr;
        return status;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    base::s_pLogSink = nullptr;
    return 0;
}
