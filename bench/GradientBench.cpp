// The Gradient blend at 24 megapixels on a peephole of a tenth of the photo (an ellipse of
// 2.4 megapixels), beside the Multi-band blend of the same inputs in the same run, with and
// without the seam (the automatic edge: 60 pixels).

#include "bench/Photograph.h"
#include "compose/Compose.h"

#include <benchmark/benchmark.h>

namespace {

const compose::ComposeInputs& Inputs()
{
    static const compose::ComposeInputs inputs = [] {
        cv::Mat validity(bench::PhotoSize, CV_8UC1, cv::Scalar::all(255));
        return compose::ComposeInputs{bench::PrimaryPhoto(), bench::SecondaryPhoto(), validity, bench::TenthPeephole()};
    }();
    return inputs;
}

void Compose(benchmark::State& state, compose::BlendMode mode, bool seam)
{
    compose::ResultRecipe recipe;
    recipe.mode = mode;
    recipe.seam = seam;
    const compose::ComposeInputs& inputs = Inputs();
    state.counters["peephole_share"] = double(cv::countNonZero(inputs.peephole)) / double(inputs.peephole.total());
    for (auto _ : state)
        benchmark::DoNotOptimize(compose::ComposeResult(inputs, recipe));
}

} // namespace

BENCHMARK_CAPTURE(Compose, Gradient, compose::BlendMode::Gradient, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compose, MultiBand, compose::BlendMode::MultiBand, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compose, MultiBandSeam, compose::BlendMode::MultiBand, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
