// Opening a project of two 24-megapixel JPEG photos (the document reads the file, decodes
// both photos, merges, replays 1000 strokes) beside two cv::imread of the same files; and
// the peak memory of a whole session beside the image buffers the design keeps.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "bench/WarmUp.h"
#include "document/FotoweldDoc.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgcodecs.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int StrokeCount = 1000;

void BM_OpenProject(benchmark::State& state)
{
    const QString project = bench::ProjectFile(StrokeCount);
    bench::Session session;
    CFotoweldDoc document;
    const auto open = [&] { return !document.ReadProject(project) && session.crossfade->crossfadeControl.HasStrokes(); };
    if (!bench::WarmUp(state, open))
        return;
    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("project not read");
            break;
        }
    }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_OpenProjectFloor(benchmark::State& state)
{
    const std::string primary = QFile::encodeName(bench::PrimaryJpeg()).toStdString();
    const std::string secondary = QFile::encodeName(bench::SecondaryJpeg()).toStdString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cv::imread(primary, cv::IMREAD_COLOR));
        benchmark::DoNotOptimize(cv::imread(secondary, cv::IMREAD_COLOR));
    }
}
BENCHMARK(BM_OpenProjectFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// "VmHWM:  123456 kB" of this process, in bytes.
double PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kilobytes = 0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kilobytes) == 1)
            return double(kilobytes) * 1024.0;
    }
    return 0.0;
}

// The session files are written by a child process, so making the photos counts nowhere here.
bool WriteSessionFilesElsewhere()
{
    const pid_t child = fork();
    if (child == 0) {
        bench::ProjectFile(StrokeCount);
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Image-sized buffers the design keeps once a session shows its result, in bytes per pixel:
// B, G, R images (3 bytes): the two decoded photos, the merge's primary copy, aligned
// secondary and validity mask, the peephole mask and its blur = 7.
// R, G, B, A images (4 bytes): an imaging bitmap and a texture for each image a control shows
// (two marker controls with one, the crossfade and composite controls with three each: 8 x 2),
// the peephole overlay and the mask surface the strokes are replayed into = 18.
constexpr double KeptBytesPerPixel = 7 * 3 + 18 * 4;

// Run alone (--benchmark_filter=SessionPeakMemory): the high-water mark is the process's.
void BM_SessionPeakMemory(benchmark::State& state)
{
    const QString project = bench::DataFolder() + QStringLiteral("/session-%1.fotoweld").arg(StrokeCount);
    if (!QFileInfo::exists(project) && !WriteSessionFilesElsewhere()) {
        state.SkipWithError("session files not written");
        return;
    }
    for (auto _ : state) {
        bench::Session session;
        CFotoweldDoc document;
        if (document.ReadProject(project)) {
            state.SkipWithError("project not read");
            return;
        }
        session.ShowResult();
    }
    const double peak = PeakResidentBytes();
    const double kept = KeptBytesPerPixel * bench::PhotoWidth * bench::PhotoHeight;
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["kept_MiB"] = kept / (1024.0 * 1024.0);
    state.counters["peak_per_kept"] = peak / kept;
}
BENCHMARK(BM_SessionPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
