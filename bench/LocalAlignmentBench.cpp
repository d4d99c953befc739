// Local alignment of the session's 24-megapixel photos after the merge: the whole step (the
// displacement field on reduced copies, then one warp of the secondary through the homography
// and the field), the field alone, and beside them the homography's warp alone, which the
// step's own warp repeats. The memory the step needs above the session is reported as the
// rise of the process's peak resident memory over its first run.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "bench/SessionChild.h"
#include "bench/TransientMemory.h"
#include "bench/WarmUp.h"
#include "alignment/Alignment.h"
#include "alignment/LocalAlignment.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>


namespace {

constexpr double CommandSeconds = 2.0;

// A painted area over a tenth of the photo, its edge across the scene.
cv::Mat Peephole()
{
    cv::Mat peephole(bench::PhotoSize, CV_8UC1, cv::Scalar::all(0));
    cv::ellipse(peephole, {bench::PhotoWidth / 2, bench::PhotoHeight / 2},
                {bench::PhotoWidth / 5, bench::PhotoHeight / 6}, 0.0, 0.0, 360.0, cv::Scalar::all(255), cv::FILLED);
    return peephole;
}

void BM_AlignLocally(benchmark::State& state)
{
    bench::Session session;
    session.RunToMerged();
    const HomographyAlignment photos = session.dualMarker->MergedPhotos();
    const cv::Mat peephole = Peephole();
    cv::Mat aligned;
    cv::Mat validity;
    const auto align = [&] {
        aligned.release();
        validity.release();
        return AlignLocally(photos, peephole, aligned, validity) == DisplacementFailure::None;
    };
    double transient = 0.0;
    if (!bench::WarmUp(state, [&] {
            bool aligned = false;
            transient = bench::TransientBytes([&] { aligned = align(); });
            return aligned;
        }))
        return;
    for (auto _ : state)
        align();
    state.counters["transient_B_per_px"] = transient / double(bench::PhotoSize.area());
}
BENCHMARK(BM_AlignLocally)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

void BM_DisplacementField(benchmark::State& state)
{
    bench::Session session;
    session.RunToMerged();
    const HomographyAlignment photos = session.dualMarker->MergedPhotos();
    const cv::Mat peephole = Peephole();
    for (auto _ : state) {
        const DisplacementEstimate estimate =
            EstimateDisplacementField(photos.primary, photos.alignedSecondary, photos.validityMask, peephole);
        benchmark::DoNotOptimize(estimate.field.vectors.data);
    }
}
BENCHMARK(BM_DisplacementField)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// The homography's warp of the held secondary into a new image: the floor of the step's warp.
void BM_AlignLocallyWarpFloor(benchmark::State& state)
{
    const cv::Mat& secondary = bench::HeldSecondaryPhoto();
    const cv::Mat homography = EstimateMergeHomography(bench::PrimaryPoints(), bench::SecondaryPoints());
    for (auto _ : state) {
        cv::Mat warped;
        cv::warpPerspective(secondary, warped, homography, bench::PhotoSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(0, 0, 255, 255));
        benchmark::DoNotOptimize(warped.data);
    }
}
BENCHMARK(BM_AlignLocallyWarpFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// The peak memory of a window session at 24 megapixels (open, merge, 1000 strokes, Show
// result, save PNG) and of `--export`, each in a process of its own, with local alignment and
// without, in bytes per primary pixel.
void BM_SessionPeakMemoryAlignedLocally(benchmark::State& state)
{
    const QString project = bench::ProjectFile(1000);
    const QString result = bench::DataFolder() + QStringLiteral("/result-aligned.png");
    std::optional<double> plain, aligned, exported;
    for (auto _ : state) {
        plain = bench::PeakBytesOf(QStringLiteral("/proc/self/exe"),
                                   {bench::SessionChildOption, QStringLiteral("window"), project, result});
        aligned = bench::PeakBytesOf(QStringLiteral("/proc/self/exe"),
                                     {bench::SessionChildOption, QStringLiteral("window-aligned"), project, result});
        exported = bench::PeakBytesOf(QStringLiteral(FOTOWELD_APP),
                                      {QStringLiteral("--export"), project, result, QStringLiteral("--align-locally")});
    }
    if (!plain || !aligned || !exported) {
        state.SkipWithError("a session failed");
        return;
    }
    const double pixels = double(bench::PhotoSize.area());
    state.counters["window_B_per_px"] = *plain / pixels;
    state.counters["window_aligned_B_per_px"] = *aligned / pixels;
    state.counters["export_aligned_B_per_px"] = *exported / pixels;
}
BENCHMARK(BM_SessionPeakMemoryAlignedLocally)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
