// Opening a project of two 24-megapixel JPEG photos (the document reads the file, decodes
// both photos, merges, replays 1000 strokes) beside two cv::imread of the same files and the
// merge's floor; the peak memory of whole sessions on 24 and 100 megapixels; and the first
// runs of a fresh process.

#include "bench/Photograph.h"
#include "bench/PhotoFiles.h"
#include "bench/Session.h"
#include "bench/SessionChild.h"
#include "bench/WarmUp.h"
#include "document/FotoweldDoc.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr int StrokeCount = 1000;

void BM_OpenProject(benchmark::State& state)
{
    const QString project = bench::ProjectFile(StrokeCount);
    bench::Session session;
    CFotoweldDoc document(session.workflow, nullptr);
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

// Two cv::imread of the same files and the merge's own floor: findHomography and
// warpPerspective into a new image.
void BM_OpenProjectFloor(benchmark::State& state)
{
    const std::string primaryFile = QFile::encodeName(bench::PrimaryJpeg()).toStdString();
    const std::string secondaryFile = QFile::encodeName(bench::SecondaryJpeg()).toStdString();
    const std::vector<cv::Point2f> primaryPoints = bench::PrimaryPoints();
    const std::vector<cv::Point2f> secondaryPoints = bench::SecondaryPoints();
    for (auto _ : state) {
        const cv::Mat primary = bench::ReadPhoto(primaryFile);
        const cv::Mat secondary = bench::ReadPhoto(secondaryFile);
        cv::Mat warped;
        const cv::Mat homography = cv::findHomography(secondaryPoints, primaryPoints, cv::LMEDS, 3.0);
        cv::warpPerspective(secondary, warped, homography, primary.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(255, 0, 0));
        benchmark::DoNotOptimize(warped.data);
    }
}
BENCHMARK(BM_OpenProjectFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

constexpr double GoalBytesPerPixel = 32.0;

QString Megapixels(cv::Size size)
{
    return QString::number(std::lround(size.area() / 1e6));
}

// The peak memory of a session on photos of `size` in processes of their own, in bytes per
// primary pixel: the window session (open, merge, paint, show, save) and `--export`.
void BM_SessionPeakMemory(benchmark::State& state)
{
    const cv::Size size = state.range(0) == 100 ? cv::Size(bench::LargePhotoWidth, bench::LargePhotoHeight)
                                                : bench::PhotoSize;
    const QString project = bench::ProjectFile(StrokeCount, size);
    const QString result = bench::DataFolder() + QStringLiteral("/result-%1mp.png").arg(Megapixels(size));
    std::optional<double> window, exported;
    for (auto _ : state) {
        window = bench::PeakBytesOf(QStringLiteral("/proc/self/exe"),
                                    {bench::SessionChildOption, QStringLiteral("window"), project, result});
        exported = bench::PeakBytesOf(QStringLiteral(FOTOWELD_APP), {QStringLiteral("--export"), project, result});
    }
    if (!window || !exported) {
        state.SkipWithError("a session failed");
        return;
    }
    const double pixels = double(size.area());
    state.counters["window_B_per_px"] = *window / pixels;
    state.counters["export_B_per_px"] = *exported / pixels;
    state.counters["window_MiB"] = *window / (1024.0 * 1024.0);
    state.counters["export_MiB"] = *exported / (1024.0 * 1024.0);
    state.counters["goal_B_per_px"] = GoalBytesPerPixel;
}
BENCHMARK(BM_SessionPeakMemory)->Arg(24)->Arg(100)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The first project open and the first Show result of a fresh process, beside the same commands
// run again in it (the median of three).
void BM_FirstRuns(benchmark::State& state)
{
    const QString project = bench::ProjectFile(StrokeCount);
    std::optional<bench::ChildRun> run;
    for (auto _ : state)
        run = bench::RunChild(QStringLiteral("/proc/self/exe"), {bench::SessionChildOption, QStringLiteral("first"), project});
    double openFirst = 0, openWarm = 0, showFirst = 0, showWarm = 0;
    if (!run || std::sscanf(run->output.toLatin1().constData(), "%lf %lf %lf %lf", &openFirst, &openWarm, &showFirst,
                            &showWarm) != 4) {
        state.SkipWithError("the fresh process failed");
        return;
    }
    state.counters["open_first_ms"] = openFirst;
    state.counters["open_warm_ms"] = openWarm;
    state.counters["open_first_per_warm"] = openFirst / openWarm;
    state.counters["show_first_ms"] = showFirst;
    state.counters["show_warm_ms"] = showWarm;
    state.counters["show_first_per_warm"] = showFirst / showWarm;
}
BENCHMARK(BM_FirstRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
