// The result of a new project's recipe (Soft edge with Match tones, the automatic edge of 60
// pixels) composed from 24-megapixel photos as they are held (8 bits R, G, B, A; 16 bits
// B, G, R), 16 bits a channel beside 8 bits in the same run, on a peephole of a tenth of the
// photo.

#include "bench/Photograph.h"
#include "compose/Compose.h"

#include <benchmark/benchmark.h>

namespace {

compose::ComposeInputs Inputs(const cv::Mat& primary, const cv::Mat& secondary)
{
    return {primary, secondary, cv::Mat(bench::PhotoSize, CV_8UC1, cv::Scalar::all(255)), bench::TenthPeephole()};
}

const compose::ComposeInputs& EightBitInputs()
{
    static const compose::ComposeInputs inputs = Inputs(bench::HeldPrimaryPhoto(), bench::HeldSecondaryPhoto());
    return inputs;
}

const compose::ComposeInputs& SixteenBitInputs()
{
    static const compose::ComposeInputs inputs =
        Inputs(bench::HeldDeepPrimaryPhoto(), bench::MakeSecondaryPhoto(bench::HeldDeepPrimaryPhoto()));
    return inputs;
}

void ComposeNewDefault(benchmark::State& state, const compose::ComposeInputs& (*inputs)())
{
    const compose::ComposeInputs& photos = inputs();
    const compose::ResultRecipe recipe = compose::NewProjectRecipe();
    for (auto _ : state)
        benchmark::DoNotOptimize(compose::ComposeResult(photos, recipe));
}

} // namespace

BENCHMARK_CAPTURE(ComposeNewDefault, EightBits, EightBitInputs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(ComposeNewDefault, SixteenBits, SixteenBitInputs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
