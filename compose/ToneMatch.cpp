#include "compose/ToneMatch.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace compose {

namespace {

constexpr int Levels = 256;
constexpr int BinsPerChannel = Levels * Levels;
constexpr int Channels = 3; // fitted: B, G, R or R, G, B; an alpha channel is left opaque
// Fewer pixels than this leave a channel as it is.
constexpr double MinimumPixels = 16.0;
// Tukey's biweight with this many robust standard deviations keeps 95 % efficiency on
// clean data and gives pixels beyond it no weight.
constexpr double TukeyWidth = 4.685;
// Median absolute deviation to standard deviation for normal residuals.
constexpr double MadToSigma = 1.4826;
// Residuals are whole levels: a smaller scale would weigh noise-free data by rounding.
constexpr double SmallestSigma = 1.0;
constexpr int Iterations = 12;
// A gain beyond these is no exposure or white-balance difference.
constexpr double SmallestGain = 0.25;
constexpr double LargestGain = 4.0;

// counts[channel][secondary level * 256 + primary level]: how often the pair occurs. 16-bit
// values are counted at their 8-bit level: the fit needs no finer bins, and its gain and
// offset stay in 8-bit levels for every depth.
using JointHistogram = std::vector<uint32_t>;

// round(v x 255 / max): the 8-bit level of a value.
inline int LevelOf(uchar v)
{
    return v;
}
inline int LevelOf(ushort v)
{
    return (int(v) + 128) / 257;
}

// The band histograms summed, bins shared out over the cores.
JointHistogram SumOfBands(std::vector<JointHistogram>& bandCounts)
{
    JointHistogram total = std::move(bandCounts.front());
    cv::parallel_for_(cv::Range(0, int(total.size())), [&](const cv::Range& bins) {
        for (size_t band = 1; band < bandCounts.size(); ++band)
            std::transform(total.begin() + bins.start, total.begin() + bins.end, bandCounts[band].begin() + bins.start,
                           total.begin() + bins.start, std::plus<>());
    });
    return total;
}

// Photos of this many pixels and more are sampled on every other row and column: still over a
// million pixels, for a quarter of the scattered counts that are most of the fit's time.
constexpr double SampledPixels = 4e6;

// One pass over the pixels both images show outside the peephole (or over a sample of them),
// bands of rows on every core, each band into a histogram of its own, made and zeroed by the
// core that fills it.
template <typename T>
JointHistogram CountValuePairs(
    const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, const cv::Mat& peephole)
{
    const int bands = std::max(1, std::min(primary.rows, 2 * cv::getNumThreads()));
    std::vector<JointHistogram> bandCounts(static_cast<size_t>(bands));
    const int stride = primary.channels();
    const int step = double(primary.total()) >= SampledPixels ? 2 : 1;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            bandCounts[size_t(band)].assign(size_t(Channels) * BinsPerChannel, 0);
            uint32_t* const counts = bandCounts[size_t(band)].data();
            const int firstRow = int(int64_t(primary.rows) * band / bands);
            const int endRow = int(int64_t(primary.rows) * (band + 1) / bands);
            for (int y = (firstRow + step - 1) / step * step; y < endRow; y += step) {
                const T* p = primary.ptr<T>(y);
                const T* s = secondary.ptr<T>(y);
                const uchar* valid = validity.ptr<uchar>(y);
                const uchar* hole = peephole.empty() ? nullptr : peephole.ptr<uchar>(y);
                for (int x = 0; x < primary.cols; x += step) {
                    if (valid[x] == 0 || (hole && hole[x] != 0))
                        continue;
                    const int first = x * stride;
                    for (int c = 0; c < Channels; ++c)
                        ++counts[c * BinsPerChannel + LevelOf(s[first + c]) * Levels + LevelOf(p[first + c])];
                }
            }
        }
    });
    return SumOfBands(bandCounts);
}

struct ValuePair {
    double secondary;
    double primary;
    double count;
};

// The occurring pairs of one channel without clipped values, which lie off the line.
std::vector<ValuePair> UnclippedPairs(const uint32_t* counts)
{
    std::vector<ValuePair> pairs;
    for (int s = 1; s < Levels - 1; ++s) {
        for (int p = 1; p < Levels - 1; ++p) {
            if (const uint32_t count = counts[s * Levels + p])
                pairs.push_back({double(s), double(p), double(count)});
        }
    }
    return pairs;
}

// The smallest value at or below which `fraction` of the weight lies (the weights are counts,
// so every sum is exact and the order they are added in does not matter); `values` is
// reordered. A weighted selection: each step splits the values at their middle one and goes on
// in the half that holds the answer, one pass over a shrinking half instead of a sort of all.
double WeightedQuantile(std::vector<std::pair<double, double>>& values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto weightOf = [](auto first, auto last) {
        double sum = 0.0;
        for (auto it = first; it != last; ++it)
            sum += it->second;
        return sum;
    };
    const double target = fraction * weightOf(values.begin(), values.end());
    const auto byValue = [](const auto& a, const auto& b) { return a.first < b.first; };
    auto first = values.begin();
    auto last = values.end();
    double below = 0.0; // the weight of the values left of `first`, none above those in [first, last)
    while (last - first > 1) {
        const auto middle = first + (last - first) / 2;
        std::nth_element(first, middle, last, byValue);
        const double left = weightOf(first, middle);
        if (below + left >= target) {
            last = middle;
        } else {
            below += left;
            first = middle;
        }
    }
    return first->first;
}

struct Line {
    double gain = 1.0;
    double offset = 0.0;
};

// A start that moved objects barely pull: for each secondary level the median primary level
// of its pixels (a moved object is outvoted at the levels it shares with the scene), then
// the median of the slopes between those points (Theil and Sen) and the median offset.
Line MedianLine(const uint32_t* counts)
{
    std::vector<std::pair<double, double>> medians; // secondary level, median primary level
    std::vector<double> weights;
    for (int s = 1; s < Levels - 1; ++s) {
        const uint32_t* row = counts + s * Levels;
        uint64_t total = 0;
        for (int p = 1; p < Levels - 1; ++p)
            total += row[p];
        if (total == 0)
            continue;
        uint64_t below = 0;
        int p = 1;
        for (; p < Levels - 2 && 2 * (below + row[p]) < total; ++p)
            below += row[p];
        medians.emplace_back(double(s), double(p));
        weights.push_back(double(total));
    }
    Line line;
    std::vector<double> slopes;
    for (size_t i = 0; i < medians.size(); ++i) {
        for (size_t j = i + 1; j < medians.size(); ++j)
            slopes.push_back((medians[j].second - medians[i].second) / (medians[j].first - medians[i].first));
    }
    if (!slopes.empty()) {
        std::nth_element(slopes.begin(), slopes.begin() + std::ptrdiff_t(slopes.size() / 2), slopes.end());
        line.gain = std::clamp(slopes[slopes.size() / 2], SmallestGain, LargestGain);
    }
    std::vector<std::pair<double, double>> offsets;
    for (size_t i = 0; i < medians.size(); ++i)
        offsets.emplace_back(medians[i].second - line.gain * medians[i].first, weights[i]);
    line.offset = WeightedQuantile(offsets, 0.5);
    return line;
}

double RobustSigma(const std::vector<ValuePair>& pairs, const Line& line)
{
    std::vector<std::pair<double, double>> deviations;
    deviations.reserve(pairs.size());
    for (const ValuePair& pair : pairs)
        deviations.emplace_back(std::abs(pair.primary - line.gain * pair.secondary - line.offset), pair.count);
    return std::max(SmallestSigma, MadToSigma * WeightedQuantile(deviations, 0.5));
}

// One weighted least-squares step with Tukey's weights around `line`.
Line ReweightedLine(const std::vector<ValuePair>& pairs, const Line& line)
{
    const double width = TukeyWidth * RobustSigma(pairs, line);
    double w = 0.0, ws = 0.0, wp = 0.0, wss = 0.0, wsp = 0.0;
    for (const ValuePair& pair : pairs) {
        const double u = (pair.primary - line.gain * pair.secondary - line.offset) / width;
        if (std::abs(u) >= 1.0)
            continue;
        const double weight = pair.count * (1.0 - u * u) * (1.0 - u * u);
        w += weight;
        ws += weight * pair.secondary;
        wp += weight * pair.primary;
        wss += weight * pair.secondary * pair.secondary;
        wsp += weight * pair.secondary * pair.primary;
    }
    if (w <= 0.0)
        return line;
    Line next;
    const double spread = w * wss - ws * ws;
    // A secondary of one level cannot tell a gain: only the offset is fitted.
    next.gain = spread > w * w ? std::clamp((w * wsp - ws * wp) / spread, SmallestGain, LargestGain) : 1.0;
    next.offset = (wp - next.gain * ws) / w;
    return next;
}

Line FitChannel(const uint32_t* counts)
{
    const std::vector<ValuePair> pairs = UnclippedPairs(counts);
    double total = 0.0;
    for (const ValuePair& pair : pairs)
        total += pair.count;
    if (total < MinimumPixels)
        return {};
    Line line = MedianLine(counts);
    for (int i = 0; i < Iterations; ++i)
        line = ReweightedLine(pairs, line);
    return line;
}

} // namespace

ToneFit FitTones(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, const cv::Mat& peephole)
{
    ToneFit fit;
    if (primary.empty())
        return fit;
    const JointHistogram counts = primary.depth() == CV_16U
                                      ? CountValuePairs<ushort>(primary, secondary, validity, peephole)
                                      : CountValuePairs<uchar>(primary, secondary, validity, peephole);
    // The channels are fitted apart, each on a core of its own.
    cv::parallel_for_(cv::Range(0, Channels), [&](const cv::Range& channels) {
        for (int c = channels.start; c < channels.end; ++c) {
            const Line line = FitChannel(counts.data() + size_t(c) * BinsPerChannel);
            fit.gain[size_t(c)] = float(line.gain);
            fit.offset[size_t(c)] = float(line.offset);
        }
    });
    return fit;
}

namespace {

// One table lookup per value: the tables of a 16-bit photo take 384 KB and are filled in
// far less time than the pass over 24 megapixels they serve.
template <typename T>
std::vector<T> TablesOf(const ToneFit& fit)
{
    constexpr int values = int(std::numeric_limits<T>::max()) + 1;
    // The fit's offset is in 8-bit levels.
    constexpr float levelSize = float(std::numeric_limits<T>::max()) / 255.0f;
    std::vector<T> tables(size_t(Channels) * values);
    for (int c = 0; c < Channels; ++c) {
        for (int v = 0; v < values; ++v)
            tables[size_t(c) * values + size_t(v)] =
                cv::saturate_cast<T>(fit.gain[size_t(c)] * float(v) + fit.offset[size_t(c)] * levelSize);
    }
    return tables;
}

template <typename T>
void ApplyTablesToRun(const std::vector<T>& tables, const T* s, const uchar* valid, T* out, int x, int end,
                      int stride)
{
    constexpr size_t values = size_t(std::numeric_limits<T>::max()) + 1;
    for (; x < end; ++x) {
        const bool inside = valid[x] != 0;
        const int first = x * stride;
        for (int c = 0; c < Channels; ++c)
            out[first + c] = inside ? tables[size_t(c) * values + s[first + c]] : T(0);
        if (stride > Channels)
            out[first + Channels] = std::numeric_limits<T>::max(); // opaque, as the warp leaves every pixel
    }
}

template <typename T>
void ApplyTonesToRows(const ToneTables& tables, const cv::Mat& secondary, const cv::Mat& validity, cv::Mat& matched)
{
    cv::parallel_for_(cv::Range(0, secondary.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            tables.ApplyToRun(secondary.ptr<T>(y), validity.ptr<uchar>(y), matched.ptr<T>(y), 0, secondary.cols,
                              secondary.channels());
    });
}

} // namespace

ToneTables::ToneTables(const ToneFit& fit, int depth)
    : eightBit(depth == CV_8U ? TablesOf<uchar>(fit) : std::vector<uchar>())
    , sixteenBit(depth == CV_16U ? TablesOf<ushort>(fit) : std::vector<ushort>())
{
}

void ToneTables::ApplyToRun(const uchar* s, const uchar* valid, uchar* out, int x, int end, int channels) const
{
    ApplyTablesToRun(eightBit, s, valid, out, x, end, channels);
}

void ToneTables::ApplyToRun(const ushort* s, const uchar* valid, ushort* out, int x, int end, int channels) const
{
    ApplyTablesToRun(sixteenBit, s, valid, out, x, end, channels);
}

cv::Mat ApplyTones(const cv::Mat& secondary, const cv::Mat& validity, const ToneFit& fit)
{
    const ToneTables tables(fit, secondary.depth());
    cv::Mat matched(secondary.size(), secondary.type());
    if (secondary.depth() == CV_16U)
        ApplyTonesToRows<ushort>(tables, secondary, validity, matched);
    else
        ApplyTonesToRows<uchar>(tables, secondary, validity, matched);
    return matched;
}

cv::Mat MatchTones(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity, const cv::Mat& peephole)
{
    return ApplyTones(secondary, validity, FitTones(primary, secondary, validity, peephole));
}

} // namespace compose
