// Find differences on the session's merge: at 24 megapixels, and on the same merge made
// 768 x 576, the size of the video frames the region tests use.

#include "bench/Session.h"
#include "compose/Differences.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

namespace {

void FindOn(benchmark::State& state, const cv::Size& size)
{
    bench::Session session;
    session.RunToMerged();
    const CViewDualMarker& merge = *session.dualMarker;
    cv::Mat primary = merge.primaryCopy;
    cv::Mat secondary = merge.alignedSecondary;
    cv::Mat validity = merge.validityMask;
    if (size != primary.size()) {
        cv::resize(primary, primary, size, 0, 0, cv::INTER_AREA);
        cv::resize(secondary, secondary, size, 0, 0, cv::INTER_AREA);
        cv::resize(validity, validity, size, 0, 0, cv::INTER_NEAREST);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(compose::FindDifferences(primary, secondary, validity));
}

void BM_FindDifferences24MP(benchmark::State& state)
{
    FindOn(state, bench::PhotoSize);
}
BENCHMARK(BM_FindDifferences24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindDifferencesVideoFrame(benchmark::State& state)
{
    FindOn(state, cv::Size(768, 576));
}
BENCHMARK(BM_FindDifferencesVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
