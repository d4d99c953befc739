#include "alignment/MembraneFill.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// The membrane's equation at an unknown pixel x with n neighbours inside the image:
// n u(x) - sum of u(neighbour) = f(x), f = 0 for the membrane itself; known pixels hold their
// value. It is solved by multigrid: a pyramid start, then V-cycles that relax each level and
// correct it from the coarser one, which removes smooth errors that relaxation alone takes
// thousands of sweeps over.
constexpr int StartSweeps = 4; // per level of the pyramid start
constexpr int Cycles = 4;
constexpr int CycleSweeps = 2; // before and after each coarse correction
constexpr int CoarsestSweeps = 30;
constexpr int CoarsestSide = 3;

// One red-black Gauss-Seidel sweep pair over the unknown pixels.
void Relax(cv::Mat& field, const cv::Mat& known, const cv::Mat& rhs, int sweeps)
{
    const int rows = field.rows;
    const int cols = field.cols;
    for (int sweep = 0; sweep < 2 * sweeps; ++sweep) {
        const int colour = sweep % 2;
        for (int y = 0; y < rows; ++y) {
            const uchar* knownRow = known.ptr<uchar>(y);
            const cv::Vec2f* rhsRow = rhs.empty() ? nullptr : rhs.ptr<cv::Vec2f>(y);
            cv::Vec2f* row = field.ptr<cv::Vec2f>(y);
            const cv::Vec2f* above = y > 0 ? field.ptr<cv::Vec2f>(y - 1) : nullptr;
            const cv::Vec2f* below = y + 1 < rows ? field.ptr<cv::Vec2f>(y + 1) : nullptr;
            for (int x = (y + colour) % 2; x < cols; x += 2) {
                if (knownRow[x] != 0)
                    continue;
                cv::Vec2f sum = rhsRow ? rhsRow[x] : cv::Vec2f(0.0f, 0.0f);
                int count = 0;
                if (x > 0) { sum += row[x - 1]; ++count; }
                if (x + 1 < cols) { sum += row[x + 1]; ++count; }
                if (above) { sum += above[x]; ++count; }
                if (below) { sum += below[x]; ++count; }
                if (count > 0)
                    row[x] = sum / float(count);
            }
        }
    }
}

// f - (n u - sum of neighbours) at unknown pixels, 0 at known ones.
cv::Mat Residual(const cv::Mat& field, const cv::Mat& known, const cv::Mat& rhs)
{
    cv::Mat residual(field.size(), CV_32FC2, cv::Scalar::all(0.0));
    for (int y = 0; y < field.rows; ++y) {
        const uchar* knownRow = known.ptr<uchar>(y);
        const cv::Vec2f* rhsRow = rhs.empty() ? nullptr : rhs.ptr<cv::Vec2f>(y);
        const cv::Vec2f* row = field.ptr<cv::Vec2f>(y);
        cv::Vec2f* out = residual.ptr<cv::Vec2f>(y);
        for (int x = 0; x < field.cols; ++x) {
            if (knownRow[x] != 0)
                continue;
            cv::Vec2f balance = rhsRow ? rhsRow[x] : cv::Vec2f(0.0f, 0.0f);
            for (const cv::Point step : {cv::Point(-1, 0), cv::Point(1, 0), cv::Point(0, -1), cv::Point(0, 1)}) {
                const int nx = x + step.x;
                const int ny = y + step.y;
                if (nx >= 0 && ny >= 0 && nx < field.cols && ny < field.rows)
                    balance += field.at<cv::Vec2f>(ny, nx) - row[x];
            }
            out[x] = balance;
        }
    }
    return residual;
}

cv::Size CoarseSize(cv::Size size)
{
    return {(size.width + 1) / 2, (size.height + 1) / 2};
}

// Over each 2 x 2 block: the mean of its known vectors, known when any is (the pyramid
// start), and the sum of its residuals (the coarse equation's right side: with the pixel
// spacing doubled, it carries four times a fine pixel's share).
void Restrict(const cv::Mat& values, const cv::Mat& known, bool mean, cv::Mat& coarseValues, cv::Mat& coarseKnown)
{
    const cv::Size size = CoarseSize(values.size());
    coarseValues.create(size, CV_32FC2);
    coarseKnown.create(size, CV_8UC1);
    for (int cy = 0; cy < size.height; ++cy) {
        for (int cx = 0; cx < size.width; ++cx) {
            cv::Vec2f knownSum(0.0f, 0.0f);
            cv::Vec2f sum(0.0f, 0.0f);
            int knownCount = 0;
            for (int y = 2 * cy; y < std::min(2 * cy + 2, values.rows); ++y) {
                for (int x = 2 * cx; x < std::min(2 * cx + 2, values.cols); ++x) {
                    const bool isKnown = known.at<uchar>(y, x) != 0;
                    knownSum += isKnown ? values.at<cv::Vec2f>(y, x) : cv::Vec2f(0.0f, 0.0f);
                    sum += values.at<cv::Vec2f>(y, x);
                    knownCount += isKnown ? 1 : 0;
                }
            }
            coarseValues.at<cv::Vec2f>(cy, cx) =
                mean ? (knownCount > 0 ? knownSum / float(knownCount) : cv::Vec2f(0.0f, 0.0f)) : sum;
            coarseKnown.at<uchar>(cy, cx) = knownCount > 0 ? 255 : 0;
        }
    }
}

// Unknown vectors `add` (or take) the coarse level's, bilinearly interpolated.
void Prolong(const cv::Mat& coarse, const cv::Mat& known, bool add, cv::Mat& field)
{
    cv::Mat interpolated;
    cv::resize(coarse, interpolated, field.size(), 0.0, 0.0, cv::INTER_LINEAR);
    if (add)
        interpolated += field;
    interpolated.copyTo(field, known == 0);
}

// The pyramid start: each level begins from the coarser level's fill and relaxes it.
void Start(cv::Mat& field, const cv::Mat& known)
{
    if (cv::countNonZero(known) == int(known.total()))
        return;
    cv::Mat coarseField;
    cv::Mat coarseKnown;
    Restrict(field, known, true, coarseField, coarseKnown);
    Start(coarseField, coarseKnown);
    Prolong(coarseField, known, false, field);
    Relax(field, known, cv::Mat(), StartSweeps);
}

// The correction on the coarse level is zero wherever a block holds a known pixel, so the
// coarse problem keeps a fixed value wherever the fine one does and is never singular.
void VCycle(cv::Mat& field, const cv::Mat& known, const cv::Mat& rhs)
{
    if (std::min(field.rows, field.cols) <= CoarsestSide) {
        Relax(field, known, rhs, CoarsestSweeps);
        return;
    }
    Relax(field, known, rhs, CycleSweeps);
    cv::Mat coarseRhs;
    cv::Mat coarseKnown;
    Restrict(Residual(field, known, rhs), known, false, coarseRhs, coarseKnown);
    if (cv::countNonZero(coarseKnown) < int(coarseKnown.total())) {
        cv::Mat correction(coarseRhs.size(), CV_32FC2, cv::Scalar::all(0.0));
        VCycle(correction, coarseKnown, coarseRhs);
        Prolong(correction, known, true, field);
    }
    Relax(field, known, rhs, CycleSweeps);
}

} // namespace

void FillMembrane(cv::Mat& field, const cv::Mat& known)
{
    const int knownCount = cv::countNonZero(known);
    if (knownCount == int(known.total()))
        return;
    if (knownCount == 0) {
        field.setTo(cv::Scalar::all(0.0));
        return;
    }
    Start(field, known);
    for (int cycle = 0; cycle < Cycles; ++cycle)
        VCycle(field, known, cv::Mat());
}
