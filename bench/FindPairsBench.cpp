// Find pairs and Refine pairs on two 24-megapixel JPEG photos of a cluttered scene, beside two
// cv::imread of the same files. The session's photos are smooth gradients under grain, with
// nothing a feature detector could find on a reduced copy, so this pair is made here: a few
// thousand shapes of every size, grain, and a second shot turned, tilted, shifted and brighter.
// Beside them the same on a real photo (the tests' street in Leuven) enlarged to 27 megapixels,
// soft at the scale of its pixels as such photos are, with grain and a second shot seen from a
// little aside, darker and warmer; there also --find-pairs' wait (both files decoded, the
// secondary on a thread of its own, then the search) and the search's peak memory.

#include "bench/Photograph.h"
#include "bench/PhotoFiles.h"
#include "bench/Session.h"
#include "bench/TransientMemory.h"
#include "bench/WarmUp.h"
#include "alignment/PairSearch.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <future>
#include <string>

namespace {

constexpr double CommandSeconds = 4.0;

cv::Mat ClutteredScene()
{
    cv::Mat scene(bench::PhotoHeight, bench::PhotoWidth, CV_8UC3, cv::Scalar(120, 130, 140));
    cv::RNG rng(15);
    for (int i = 0; i < 4000; ++i) {
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        const cv::Point at(rng.uniform(0, bench::PhotoWidth), rng.uniform(0, bench::PhotoHeight));
        const int size = int(std::exp(rng.uniform(std::log(4.0), std::log(250.0))));
        if (i % 2)
            cv::circle(scene, at, size, colour, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(scene, cv::Rect(at.x, at.y, size, int(size * rng.uniform(0.3, 2.0))), colour, cv::FILLED);
    }
    cv::Mat grain(scene.size(), CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 6);
    cv::add(scene, grain, scene, cv::noArray(), CV_8UC3);
    return scene;
}

struct ScenePair {
    std::string primary;
    std::string secondary;
};

// The two JPEG files (quality 95), written once.
const ScenePair& SceneFiles()
{
    static const ScenePair files = [] {
        const QString folder = bench::DataFolder();
        ScenePair pair{QFile::encodeName(folder + "/scene-primary.jpg").toStdString(),
                       QFile::encodeName(folder + "/scene-secondary.jpg").toStdString()};
        if (!QFileInfo::exists(QString::fromStdString(pair.secondary))) {
            const cv::Mat scene = ClutteredScene();
            const cv::Matx33d secondShot(0.98, -0.04, 150, 0.035, 0.99, -90, 0.000004, -0.000003, 1.0);
            cv::Mat seen;
            cv::warpPerspective(scene, seen, secondShot, scene.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
            seen.convertTo(seen, -1, 1.08, 5.0);
            bench::WritePhoto(pair.primary, scene);
            bench::WritePhoto(pair.secondary, seen);
        }
        return pair;
    }();
    return files;
}

struct ScenePhotos {
    cv::Mat primary;
    cv::Mat secondary;
};

const ScenePhotos& Photos()
{
    static const ScenePhotos photos{bench::ReadPhoto(SceneFiles().primary), bench::ReadPhoto(SceneFiles().secondary)};
    return photos;
}

// The street photo enlarged 15 times (6000 x 4500) under grain, and a second shot of it.
const ScenePair& StreetFiles()
{
    static const ScenePair files = [] {
        const QString folder = bench::DataFolder();
        ScenePair pair{QFile::encodeName(folder + "/street-primary.jpg").toStdString(),
                       QFile::encodeName(folder + "/street-secondary.jpg").toStdString()};
        if (!QFileInfo::exists(QString::fromStdString(pair.secondary))) {
            cv::Mat street = bench::ReadPhoto(FOTOWELD_TEST_DATA "/leuven.jpg");
            cv::resize(street, street, cv::Size(), 15.0, 15.0, cv::INTER_CUBIC);
            const auto grainy = [](const cv::Mat& photo, int seed) {
                cv::Mat grain(photo.size(), CV_16SC3);
                cv::RNG rng{uint64(seed)};
                rng.fill(grain, cv::RNG::NORMAL, 0, 4);
                cv::Mat noisy;
                cv::add(photo, grain, noisy, cv::noArray(), CV_8UC3);
                return noisy;
            };
            // Seen from a little aside: a turn, a tilt and a shift.
            const cv::Matx33d secondShot(0.97, -0.05, 260, 0.04, 0.99, -150, 0.000006, -0.000004, 1.0);
            cv::Mat seen;
            cv::warpPerspective(street, seen, secondShot, street.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
            cv::multiply(seen, cv::Scalar(0.7, 0.8, 0.95), seen);
            bench::WritePhoto(pair.primary, grainy(street, 1));
            bench::WritePhoto(pair.secondary, grainy(seen, 2));
        }
        return pair;
    }();
    return files;
}

const ScenePhotos& StreetPhotos()
{
    static const ScenePhotos photos{bench::ReadPhoto(StreetFiles().primary), bench::ReadPhoto(StreetFiles().secondary)};
    return photos;
}

// What --find-pairs waits for: both files decoded, the secondary beside the primary, then the search.
void BM_FindPairsFromFiles(benchmark::State& state)
{
    const ScenePair& files = StreetFiles();
    size_t pairs = 0;
    for (auto _ : state) {
        auto secondary = std::async(std::launch::async, [&] { return bench::ReadPhoto(files.secondary); });
        const cv::Mat primary = bench::ReadPhoto(files.primary);
        pairs = FindMarkerPairs(primary, secondary.get()).pairs.primary.size();
    }
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_FindPairsFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);

// Find pairs on the two decoded photos; the rise of the peak memory over its first run.
void BM_FindPairs(benchmark::State& state, const ScenePhotos& (*decoded)())
{
    const ScenePhotos& photos = decoded();
    size_t pairs = 0;
    double transient = 0.0;
    const auto find = [&] {
        const PairSearchResult result = FindMarkerPairs(photos.primary, photos.secondary);
        pairs = result.pairs.primary.size();
        return result.failure == PairSearchFailure::None;
    };
    if (!bench::WarmUp(state, [&] {
            bool found = false;
            transient = bench::TransientBytes([&] { found = find(); });
            return found;
        }))
        return;
    for (auto _ : state)
        find();
    state.counters["pairs"] = double(pairs);
    state.counters["transient_MB"] = transient / 1e6;
}
BENCHMARK_CAPTURE(BM_FindPairs, Scene, Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(CommandSeconds);
BENCHMARK_CAPTURE(BM_FindPairs, Street, StreetPhotos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(CommandSeconds);

// The floor: decoding the two photos the search runs on, one after the other.
void BM_FindPairsFloor(benchmark::State& state, const ScenePair& (*named)())
{
    const ScenePair& files = named();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::ReadPhoto(files.primary));
        benchmark::DoNotOptimize(bench::ReadPhoto(files.secondary));
    }
}
BENCHMARK_CAPTURE(BM_FindPairsFloor, Scene, SceneFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(CommandSeconds);
BENCHMARK_CAPTURE(BM_FindPairsFloor, Street, StreetFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(CommandSeconds);

// The found pairs with every secondary point 2 pixels off, refined back.
void BM_RefinePairs(benchmark::State& state, const ScenePhotos& (*decoded)())
{
    const ScenePhotos& photos = decoded();
    MarkerPairs pairs = FindMarkerPairs(photos.primary, photos.secondary).pairs;
    for (cv::Point2f& point : pairs.secondary)
        point += cv::Point2f(1.5f, -1.3f);
    size_t unmatched = 0;
    for (auto _ : state)
        unmatched = RefineMarkerPairs(photos.primary, photos.secondary, pairs).unmatched.size();
    state.counters["pairs"] = double(pairs.primary.size());
    state.counters["unmatched"] = double(unmatched);
}
BENCHMARK_CAPTURE(BM_RefinePairs, Scene, Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_RefinePairs, Street, StreetPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace
