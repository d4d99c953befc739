#include "compose/BlendModes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace compose {

namespace {

// One ring of primary pixels around the peephole holds the correction's boundary values.
constexpr int Margin = 1;
// The coarsest grid is solved outright; every finer one starts from the coarser solution
// and only needs to mend what is finer than its coarser grid could hold.
constexpr int CoarsestSide = 16;
constexpr int CoarsestSweeps = 400;
constexpr int SweepsPerLevel = 12;
// A ring difference this far from the ring's smooth surface is something that moved between
// the photos, a passer-by crossing the edge, not a tone difference.
constexpr double MovedLevels = 20.0;
// 16-bit photos count 257 units an 8-bit level.
constexpr double UnitsPerLevel16 = 257.0;

// What a cell of a grid is to the membrane.
enum Cell : std::uint8_t {
    Known = 0,   // primary - secondary: the boundary the field meets
    Unknown = 1, // the harmonic field being solved
    Absent = 2,  // no image data in the secondary: the field is free there, as at the border
};

// The correction field of one grid: `value` (float, the photos' channels) and `cells`.
struct Grid {
    cv::Mat value;
    cv::Mat cells;
};

// The ring of known cells beside the unknowns, in scan order.
std::vector<cv::Point> Ring(const Grid& grid)
{
    std::vector<cv::Point> ring;
    const cv::Mat& cells = grid.cells;
    for (int y = 0; y < cells.rows; ++y)
        for (int x = 0; x < cells.cols; ++x) {
            if (cells.at<std::uint8_t>(y, x) != Known)
                continue;
            const bool beside = (x > 0 && cells.at<std::uint8_t>(y, x - 1) == Unknown)
                || (x + 1 < cells.cols && cells.at<std::uint8_t>(y, x + 1) == Unknown)
                || (y > 0 && cells.at<std::uint8_t>(y - 1, x) == Unknown)
                || (y + 1 < cells.rows && cells.at<std::uint8_t>(y + 1, x) == Unknown);
            if (beside)
                ring.push_back({x, y});
        }
    return ring;
}

// The ring's differences of one channel as a smooth surface over the region, a quadratic
// (an exposure falling off across the photo is one), fitted robustly: Tukey's weights from
// the ring's median on, so that a passer-by along the edge gets none.
constexpr int SurfaceTerms = 6;
constexpr int FitIterations = 8;
constexpr double TukeyWidth = 4.685;
constexpr double MadToSigma = 1.4826;
constexpr double SmallestSigma = 1.0;

using Terms = std::array<double, SurfaceTerms>;

Terms SurfaceTermsAt(cv::Point p, cv::Size size)
{
    const double u = 2.0 * p.x / std::max(1, size.width) - 1.0;
    const double v = 2.0 * p.y / std::max(1, size.height) - 1.0;
    return {1.0, u, v, u * u, u * v, v * v};
}

double Evaluate(const cv::Mat& coefficients, const Terms& terms)
{
    double value = 0.0;
    for (int t = 0; t < SurfaceTerms; ++t)
        value += coefficients.at<double>(t) * terms[std::size_t(t)];
    return value;
}

double Median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The deviation of every ring cell's difference from the channel's fitted surface; the
// values count `level` a level.
std::vector<double> SurfaceDeviations(const std::vector<double>& values, const std::vector<Terms>& terms, double level)
{
    cv::Mat coefficients = cv::Mat::zeros(SurfaceTerms, 1, CV_64F);
    coefficients.at<double>(0) = Median(values);
    std::vector<double> deviations(values.size());
    for (int iteration = 0;; ++iteration) {
        for (std::size_t i = 0; i < values.size(); ++i)
            deviations[i] = values[i] - Evaluate(coefficients, terms[i]);
        if (iteration == FitIterations)
            return deviations;
        std::vector<double> magnitudes(deviations.size());
        std::transform(deviations.begin(), deviations.end(), magnitudes.begin(), [](double d) { return std::abs(d); });
        const double width = TukeyWidth * std::max(SmallestSigma * level, MadToSigma * Median(magnitudes));
        cv::Mat normal = cv::Mat::zeros(SurfaceTerms, SurfaceTerms, CV_64F);
        cv::Mat right = cv::Mat::zeros(SurfaceTerms, 1, CV_64F);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double u = deviations[i] / width;
            if (std::abs(u) >= 1.0)
                continue;
            const double weight = (1.0 - u * u) * (1.0 - u * u);
            for (int r = 0; r < SurfaceTerms; ++r) {
                right.at<double>(r) += weight * terms[i][std::size_t(r)] * values[i];
                for (int c = 0; c < SurfaceTerms; ++c)
                    normal.at<double>(r, c) += weight * terms[i][std::size_t(r)] * terms[i][std::size_t(c)];
            }
        }
        // Too few agreeing cells to tell a surface keep the last one.
        cv::Mat next;
        if (!cv::solve(normal, right, next, cv::DECOMP_SVD) || cv::countNonZero(next != next) > 0)
            return deviations;
        coefficients = next;
    }
}

// Which ring cells differ as the smooth surface of the ring's differences says: the others
// show something that moved.
std::vector<bool> AgreeWithTheRing(const Grid& grid, const std::vector<cv::Point>& ring, double level)
{
    std::vector<bool> agree(ring.size(), true);
    if (ring.empty())
        return agree;
    std::vector<Terms> terms(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        terms[i] = SurfaceTermsAt(ring[i], grid.value.size());
    const int channels = grid.value.channels();
    std::vector<double> values(ring.size());
    for (int c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < ring.size(); ++i)
            values[i] = grid.value.ptr<float>(ring[i].y)[ring[i].x * channels + c];
        const std::vector<double> deviations = SurfaceDeviations(values, terms, level);
        for (std::size_t i = 0; i < ring.size(); ++i)
            agree[i] = agree[i] && std::abs(deviations[i]) <= MovedLevels * level;
    }
    return agree;
}

// Only the ring holds boundary values: known cells farther out would reach the coarse grids
// and pull the field toward differences the peephole never meets. Where the ring crosses
// something that moved the field is free, or it would carry that across the peephole.
void KeepAgreeingRing(Grid& grid, double level)
{
    const std::vector<cv::Point> ring = Ring(grid);
    const std::vector<bool> agree = AgreeWithTheRing(grid, ring, level);
    grid.cells.setTo(cv::Scalar::all(Absent), grid.cells == Known);
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (agree[i])
            grid.cells.at<std::uint8_t>(ring[i]) = Known;
}

// The finest grid over `region`: the peephole's pixels are the unknowns, the agreeing ring
// around them the boundary.
Grid FinestGrid(const ComposeInputs& inputs, const cv::Rect& region)
{
    Grid grid;
    const cv::Mat inside = inputs.peephole(region) >= 128;
    const cv::Mat absent = inputs.validity(region) == 0;
    grid.cells = cv::Mat(region.size(), CV_8UC1, cv::Scalar::all(Known));
    grid.cells.setTo(cv::Scalar::all(Unknown), inside);
    grid.cells.setTo(cv::Scalar::all(Absent), absent);
    cv::subtract(inputs.primary(region), inputs.secondary(region), grid.value, cv::noArray(), CV_32F);
    grid.value.setTo(cv::Scalar::all(0), inside | absent);
    KeepAgreeingRing(grid, inputs.primary.depth() == CV_16U ? UnitsPerLevel16 : 1.0);
    return grid;
}

// Half the size, rounded up. A coarse cell is known where any of its four fine cells is,
// with their mean: the boundary values stay on every grid, and a domain too thin for a
// grid leaves it to the finer ones.
Grid CoarserGrid(const Grid& fine)
{
    const int channels = fine.value.channels();
    Grid coarse;
    coarse.value.create((fine.value.rows + 1) / 2, (fine.value.cols + 1) / 2, fine.value.type());
    coarse.cells.create(coarse.value.size(), CV_8UC1);
    cv::parallel_for_(cv::Range(0, coarse.value.rows), [&](const cv::Range& rows) {
        std::vector<float> sum(std::size_t(channels), 0.0f);
        for (int y = rows.start; y < rows.end; ++y) {
            float* out = coarse.value.ptr<float>(y);
            std::uint8_t* cells = coarse.cells.ptr<std::uint8_t>(y);
            for (int x = 0; x < coarse.value.cols; ++x) {
                std::fill(sum.begin(), sum.end(), 0.0f);
                int known = 0;
                bool unknown = false;
                for (int fy = 2 * y; fy < std::min(2 * y + 2, fine.value.rows); ++fy)
                    for (int fx = 2 * x; fx < std::min(2 * x + 2, fine.value.cols); ++fx) {
                        const std::uint8_t cell = fine.cells.at<std::uint8_t>(fy, fx);
                        unknown = unknown || cell == Unknown;
                        if (cell != Known)
                            continue;
                        const float* in = fine.value.ptr<float>(fy) + fx * channels;
                        for (int c = 0; c < channels; ++c)
                            sum[std::size_t(c)] += in[c];
                        ++known;
                    }
                cells[x] = known > 0 ? Known : unknown ? Unknown : Absent;
                for (int c = 0; c < channels; ++c)
                    out[x * channels + c] = known == 0 ? 0.0f : sum[std::size_t(c)] / float(known);
            }
        }
    });
    return coarse;
}

// Red-black Gauss-Seidel on the unknowns: each becomes the mean of its neighbours. A
// neighbour beyond the grid or absent is missing, not zero: the field is free there, as
// neither the photo's border nor the warp's is an edge to match.
void Relax(Grid& grid, int sweeps)
{
    const int channels = grid.value.channels();
    const int rows = grid.value.rows;
    const int cols = grid.value.cols;
    for (int sweep = 0; sweep < 2 * sweeps; ++sweep) {
        const int colour = sweep & 1;
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& band) {
            for (int y = band.start; y < band.end; ++y) {
                const std::uint8_t* cells = grid.cells.ptr<std::uint8_t>(y);
                const std::uint8_t* cellsAbove = y > 0 ? grid.cells.ptr<std::uint8_t>(y - 1) : nullptr;
                const std::uint8_t* cellsBelow = y + 1 < rows ? grid.cells.ptr<std::uint8_t>(y + 1) : nullptr;
                float* row = grid.value.ptr<float>(y);
                const float* above = y > 0 ? grid.value.ptr<float>(y - 1) : nullptr;
                const float* below = y + 1 < rows ? grid.value.ptr<float>(y + 1) : nullptr;
                for (int x = (y + colour) & 1; x < cols; x += 2) {
                    if (cells[x] != Unknown)
                        continue;
                    const bool up = cellsAbove && cellsAbove[x] != Absent;
                    const bool down = cellsBelow && cellsBelow[x] != Absent;
                    const bool left = x > 0 && cells[x - 1] != Absent;
                    const bool right = x + 1 < cols && cells[x + 1] != Absent;
                    const int n = up + down + left + right;
                    if (n == 0)
                        continue;
                    const float share = 1.0f / float(n);
                    for (int c = 0; c < channels; ++c) {
                        const int i = x * channels + c;
                        float sum = 0.0f;
                        if (up)
                            sum += above[i];
                        if (down)
                            sum += below[i];
                        if (left)
                            sum += row[i - channels];
                        if (right)
                            sum += row[i + channels];
                        row[i] = sum * share;
                    }
                }
            }
        });
    }
}

// The coarse solution, interpolated, as the fine unknowns' first guess.
void Prolong(const Grid& coarse, Grid& fine)
{
    cv::Mat guess;
    cv::resize(coarse.value, guess, fine.value.size(), 0.0, 0.0, cv::INTER_LINEAR);
    guess.copyTo(fine.value, fine.cells == Unknown);
}

// The membrane: harmonic inside the unknowns, equal to the known values around them.
void SolveMembrane(Grid& finest)
{
    std::vector<Grid> grids;
    grids.push_back(std::move(finest));
    while (std::max(grids.back().value.rows, grids.back().value.cols) > CoarsestSide)
        grids.push_back(CoarserGrid(grids.back()));
    Relax(grids.back(), CoarsestSweeps);
    for (std::size_t level = grids.size() - 1; level > 0; --level) {
        Prolong(grids[level], grids[level - 1]);
        Relax(grids[level - 1], SweepsPerLevel);
    }
    finest = std::move(grids.front());
}

} // namespace

cv::Mat GradientBlend(const ComposeInputs& inputs)
{
    cv::Mat image = inputs.primary.clone();
    const cv::Rect painted = cv::boundingRect(inputs.peephole >= 128);
    if (painted.empty())
        return image;
    const cv::Rect region = GrownWithin(painted, Margin, image.size());
    Grid grid = FinestGrid(inputs, region);
    SolveMembrane(grid);
    // Inside, the secondary's own detail plus the smooth correction that meets the primary
    // at the edge.
    const cv::Mat inside = grid.cells == Unknown;
    cv::Mat target = image(region);
    cv::add(inputs.secondary(region), grid.value, target, inside, image.depth());
    return image;
}

} // namespace compose
