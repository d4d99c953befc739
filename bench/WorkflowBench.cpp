// The workflow's heavy commands on 24-megapixel photos, each beside the OpenCV work it
// cannot avoid: Merge beside findHomography and warpPerspective alone; Show result and a
// blur slider step beside cv::blur of the same mask with the same box; the peephole mask
// rebuilt from 1000 strokes; Match tones beside OpenCV's table lookup of the secondary.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "bench/WarmUp.h"
#include "alignment/Alignment.h"
#include "compose/ToneMatch.h"
#include "compose/BlurSize.h"
#include "compose/ResultRecipe.h"

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A command takes 0.05 to 0.2 s, and single runs on the shared machine vary by tens of percent:
// each command and floor runs for two seconds.
constexpr double CommandSeconds = 2.0;

void BM_Merge(benchmark::State& state)
{
    bench::Session session;
    session.OpenPhotos();
    const auto merge = [&] { return session.dualMarker->Merge(); };
    if (!bench::WarmUp(state, merge))
        return;
    for (auto _ : state) {
        if (!merge()) {
            state.SkipWithError("merge refused");
            break;
        }
    }
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// The alignment with nothing around it: the same estimate and the same warp.
void BM_MergeFloor(benchmark::State& state)
{
    const cv::Mat& primary = bench::PrimaryPhoto();
    const cv::Mat& secondary = bench::SecondaryPhoto();
    const std::vector<cv::Point2f> primaryPoints = bench::PrimaryPoints();
    const std::vector<cv::Point2f> secondaryPoints = bench::SecondaryPoints();
    for (auto _ : state) {
        // A new image each time, as a merge's result is: the last one may still be shown.
        cv::Mat warped;
        const cv::Mat homography = cv::findHomography(secondaryPoints, primaryPoints, cv::LMEDS, 3.0);
        cv::warpPerspective(secondary, warped, homography, primary.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(255, 0, 0));
    }
}
BENCHMARK(BM_MergeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

constexpr int StrokeCount = 1000;

// The result mask of a session painted with StrokeCount strokes, taken once.
const cv::Mat& PeepholeMask()
{
    static const cv::Mat mask = [] {
        bench::Session session;
        session.RunToPainted(StrokeCount);
        return session.crossfade->crossfadeControl.GetPeephole();
    }();
    return mask;
}

void BM_GetPeephole1000Strokes(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(StrokeCount);
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    for (auto _ : state)
        benchmark::DoNotOptimize(control.GetPeephole());
}
BENCHMARK(BM_GetPeephole1000Strokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Show result after the peephole was taken: the result composed with `recipe` and shown.
void ShowResultWith(benchmark::State& state, const compose::ResultRecipe& recipe)
{
    const cv::Mat& peephole = PeepholeMask(); // its own session comes and goes first
    bench::Session session;
    session.RunToMerged();
    const auto show = [&] {
        session.composite->ShowResult({session.dualMarker->primaryCopy, session.crossfade->alignedSecondary,
                                       session.dualMarker->validityMask, peephole},
                                      recipe);
        return session.composite->compositeControl.HasImage();
    };
    if (!bench::WarmUp(state, show))
        return;
    for (auto _ : state)
        show();
    state.SetLabel(std::string(compose::BlendModeName(recipe.mode)) + (recipe.matchTones ? " matched" : ""));
}

// In the mode given (its number), tones as they are.
void BM_ShowResult(benchmark::State& state)
{
    compose::ResultRecipe recipe;
    recipe.mode = compose::BlendMode(state.range(0));
    ShowResultWith(state, recipe);
}
BENCHMARK(BM_ShowResult)->DenseRange(0, compose::BlendModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(CommandSeconds);

// With what a new project starts with (Soft edge, Match tones).
void BM_ShowResultNewProject(benchmark::State& state)
{
    ShowResultWith(state, compose::NewProjectRecipe());
}
BENCHMARK(BM_ShowResultNewProject)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// The secondary fitted to the primary outside the peephole, as Show result makes it when
// Match tones is on.
void BM_MatchTones(benchmark::State& state)
{
    const cv::Mat& peephole = PeepholeMask();
    bench::Session session;
    session.RunToMerged();
    const CViewDualMarker& merged = *session.dualMarker;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            compose::MatchTones(merged.primaryCopy, merged.alignedSecondary, merged.validityMask, peephole).data);
}
BENCHMARK(BM_MatchTones)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// One table lookup over the secondary into a new image: the application of a fit alone.
void BM_MatchTonesFloor(benchmark::State& state)
{
    const cv::Mat& secondary = bench::SecondaryPhoto();
    cv::Mat table(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        table.at<cv::Vec3b>(0, v) = cv::Vec3b(uchar(v / 2), uchar(v / 3), uchar(v / 4));
    for (auto _ : state) {
        cv::Mat matched;
        cv::LUT(secondary, table, matched);
        benchmark::DoNotOptimize(matched.data);
    }
}
BENCHMARK(BM_MatchTonesFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

cv::Size BlurBox(int percent)
{
    const int box = compose::BlurBoxSize(percent, compose::MaxBlurSize(bench::PhotoHeight, bench::PhotoWidth));
    return cv::Size(box, box);
}

// The floor of Show result and of a slider step: one cv::blur of the mask into a kept image.
void BM_BlurFloor(benchmark::State& state)
{
    const cv::Mat& mask = PeepholeMask();
    cv::Mat blurred;
    const cv::Size box = BlurBox(int(state.range(0)));
    for (auto _ : state)
        cv::blur(mask, blurred, box, cv::Point(-1, -1), cv::BORDER_DEFAULT);
}
BENCHMARK(BM_BlurFloor)->Arg(compose::DefaultBlurPercent)->Arg(compose::DefaultBlurPercent + 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// One step of the blur slider, 51 % and 50 % in turn, with the result shown.
void BM_BlurSliderStep(benchmark::State& state)
{
    bench::Session session;
    session.RunToResult(StrokeCount);
    int step = 0;
    for (auto _ : state) {
        session.workflow.resultRecipe.blurPercent =
            (step++ % 2 == 0) ? compose::DefaultBlurPercent + 1 : compose::DefaultBlurPercent;
        session.workflow.RecomposeResult();
    }
}
BENCHMARK(BM_BlurSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

} // namespace
