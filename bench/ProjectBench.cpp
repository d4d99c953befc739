// Opening a project of two 24-megapixel JPEG photos (the document reads the file, decodes
// both photos, merges, replays 1000 strokes) beside two cv::imread of the same files and the
// merge's floor; the peak memory of whole sessions on 24 and 100 megapixels, and on 16-bit
// photos (saving PNG, and TIFF of photos with metadata); the time of `--export` with two blends; and the first runs of a fresh process.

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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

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

struct SessionPeaks {
    double window = 0;   // open, merge, paint, show, save, as a window session does
    double exported = 0; // `--export` on the same project
};

// The peak memory of both sessions on `project`, each in a process of its own, saving to
// `result`; nothing when one failed.
std::optional<SessionPeaks> PeaksOf(const QString& project, const QString& result)
{
    const std::optional<double> window = bench::PeakBytesOf(
        QStringLiteral("/proc/self/exe"), {bench::SessionChildOption, QStringLiteral("window"), project, result});
    const std::optional<double> exported =
        bench::PeakBytesOf(QStringLiteral(FOTOWELD_APP), {QStringLiteral("--export"), project, result});
    if (!window || !exported)
        return std::nullopt;
    return SessionPeaks{*window, *exported};
}

// The peak memory of a session on photos of `size` in processes of their own, in bytes per
// primary pixel: the window session (open, merge, paint, show, save) and `--export`, on the
// classic Feather project and, in the same run, on one with a new project's result options.
void BM_SessionPeakMemory(benchmark::State& state)
{
    const cv::Size size = state.range(0) == 100 ? cv::Size(bench::LargePhotoWidth, bench::LargePhotoHeight)
                                                : bench::PhotoSize;
    const QString project = bench::ProjectFile(StrokeCount, size);
    const QString newProject = bench::ProjectFile(StrokeCount, size, CV_8U, bench::ProjectRecipe::NewProject);
    const QString result = bench::DataFolder() + QStringLiteral("/result-%1mp.png").arg(Megapixels(size));
    std::optional<SessionPeaks> peaks, newPeaks;
    for (auto _ : state) {
        peaks = PeaksOf(project, result);
        newPeaks = PeaksOf(newProject, result);
    }
    if (!peaks || !newPeaks) {
        state.SkipWithError("a session failed");
        return;
    }
    const double pixels = double(size.area());
    state.counters["window_B_per_px"] = peaks->window / pixels;
    state.counters["export_B_per_px"] = peaks->exported / pixels;
    state.counters["new_window_B_per_px"] = newPeaks->window / pixels;
    state.counters["new_export_B_per_px"] = newPeaks->exported / pixels;
    state.counters["window_MiB"] = peaks->window / (1024.0 * 1024.0);
    state.counters["export_MiB"] = peaks->exported / (1024.0 * 1024.0);
    state.counters["goal_B_per_px"] = GoalBytesPerPixel;
}
BENCHMARK(BM_SessionPeakMemory)->Arg(24)->Arg(100)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr double GoalDeepPerEightBit = 2.0;

// Bytes per primary pixel of 24-megapixel sessions on 16-bit photos and their ratio to the
// 8-bit ones of the same run.
void ReportDeepAgainstEightBit(benchmark::State& state, const std::optional<SessionPeaks>& eightBit,
                               const std::optional<SessionPeaks>& deep)
{
    if (!eightBit || !deep) {
        state.SkipWithError("a session failed");
        return;
    }
    const double pixels = double(bench::PhotoSize.area());
    state.counters["window_B_per_px"] = deep->window / pixels;
    state.counters["export_B_per_px"] = deep->exported / pixels;
    state.counters["window_8bit_B_per_px"] = eightBit->window / pixels;
    state.counters["export_8bit_B_per_px"] = eightBit->exported / pixels;
    state.counters["window_per_8bit"] = deep->window / eightBit->window;
    state.counters["export_per_8bit"] = deep->exported / eightBit->exported;
    state.counters["goal_per_8bit"] = GoalDeepPerEightBit;
}

// Both sessions of each project in the same run, reported as above.
void MeasureDeepAgainstEightBit(benchmark::State& state, const QString& eightBitProject, const QString& deepProject,
                                const QString& result)
{
    std::optional<SessionPeaks> eightBit, deep;
    for (auto _ : state) {
        eightBit = PeaksOf(eightBitProject, result);
        deep = PeaksOf(deepProject, result);
    }
    ReportDeepAgainstEightBit(state, eightBit, deep);
}

// The same sessions at 24 megapixels on 16-bit TIFF photos (a 16-bit result, saved as a 16-bit
// PNG) beside the 8-bit JPEG ones in the same run: bytes per primary pixel of the 16-bit
// sessions and their ratio to the 8-bit ones. With the argument 1, both projects hold a new
// project's result options.
void BM_SessionPeakMemorySixteenBits(benchmark::State& state)
{
    const bench::ProjectRecipe recipe = state.range(0) == 1 ? bench::ProjectRecipe::NewProject
                                                            : bench::ProjectRecipe::Classic;
    const QString eightBitProject = bench::ProjectFile(StrokeCount, bench::PhotoSize, CV_8U, recipe);
    const QString deepProject = bench::ProjectFile(StrokeCount, bench::PhotoSize, CV_16U, recipe);
    const QString result = bench::DataFolder() + QStringLiteral("/result-24mp-16bit.png");
    MeasureDeepAgainstEightBit(state, eightBitProject, deepProject, result);
}
BENCHMARK(BM_SessionPeakMemorySixteenBits)->ArgName("new_project")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same on copies of the photos that carry a colour profile, Exif and XMP, each result saved
// as a TIFF of the photos' depth: a raw developer's 16-bit TIFF merged and saved as one.
void BM_SessionPeakMemoryTiffWithMetadata(benchmark::State& state)
{
    const QString eightBitProject = bench::ProjectFileWithMetadata(StrokeCount, CV_8U);
    const QString deepProject = bench::ProjectFileWithMetadata(StrokeCount, CV_16U);
    const QString result = bench::DataFolder() + QStringLiteral("/result-24mp-exif.tif");
    MeasureDeepAgainstEightBit(state, eightBitProject, deepProject, result);
}
BENCHMARK(BM_SessionPeakMemoryTiffWithMetadata)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr int ExportRuns = 3;
constexpr double GoalNewProjectPerFeather = 2.0;

// Wall time of one run of `--export` on the 24-megapixel project, with `options` after it.
std::optional<double> ExportMilliseconds(const QString& project, const QString& result, const QStringList& options)
{
    const auto start = std::chrono::steady_clock::now();
    if (!bench::RunChild(QStringLiteral(FOTOWELD_APP), QStringList{QStringLiteral("--export"), project, result} + options))
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `--export` as a script runs it (a process of its own: open, merge, compose, save PNG) with
// the classic Feather of the project and with a new project's blend (Soft edge, Match tones),
// the two taken in turn; the medians of their runs and the ratio.
void BM_ExportNewProjectBesideFeather(benchmark::State& state)
{
    const QString project = bench::ProjectFile(StrokeCount);
    const QString result = bench::DataFolder() + QStringLiteral("/export-24mp.png");
    const QStringList newProject{QStringLiteral("--blend"), QStringLiteral("soft"), QStringLiteral("--match-tones")};
    std::vector<double> feather, soft;
    for (auto _ : state) {
        for (int run = 0; run < ExportRuns; ++run) {
            const std::optional<double> plain = ExportMilliseconds(project, result, {});
            const std::optional<double> matched = ExportMilliseconds(project, result, newProject);
            if (!plain || !matched) {
                state.SkipWithError("an export failed");
                return;
            }
            feather.push_back(*plain);
            soft.push_back(*matched);
        }
    }
    const auto median = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double featherMs = median(feather);
    const double softMs = median(soft);
    state.counters["feather_ms"] = featherMs;
    state.counters["new_project_ms"] = softMs;
    state.counters["new_project_per_feather"] = softMs / featherMs;
    state.counters["goal_per_feather"] = GoalNewProjectPerFeather;
}
BENCHMARK(BM_ExportNewProjectBesideFeather)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
