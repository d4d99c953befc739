/*
 * Splits one blur at a row: the constructor starts the upper band on a thread, and Finish blurs
 * the lower one and joins. The bands write separate rows, and the upper band's failure is read
 * only after the join, so no lock is needed.
 */
#include "graphics/ParallelBoxBlur.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <system_error>

namespace {

void BlurBand(const cv::Mat& source, cv::Mat& target, cv::Size box)
{
    // The band already has the source's size and type, so OpenCV writes into these rows instead of
    // allocating.
    cv::blur(source, target, box, cv::Point(-1, -1), cv::BORDER_DEFAULT);
}

// The lower band keeps at least one row, so Finish always has a band to blur.
int UpperRows(int rows, double upperShare)
{
    // 101 rows at 0.5 give 50 upper rows, at 1.0 they give 100; a single row gives 0.
    return std::clamp(static_cast<int>(rows * upperShare), 0, std::max(rows - 1, 0));
}

} // namespace

CParallelBoxBlur::CParallelBoxBlur(const cv::Mat& source, cv::Mat& target, int box, double upperShare)
    : boxSize(box, box)
{
    // Must precede the row ranges, which are views of this buffer.
    target.create(source.size(), source.type());
    const int upperRows = UpperRows(source.rows, upperShare);
    lowerSource = source.rowRange(upperRows, source.rows);
    lowerTarget = target.rowRange(upperRows, source.rows);
    if (upperRows == 0)
        return;
    try {
        upperBand = std::thread([this, upperSource = source.rowRange(0, upperRows),
                                 upperTarget = target.rowRange(0, upperRows)]() mutable {
            try {
                BlurBand(upperSource, upperTarget, boxSize);
            } catch (...) {
                // An exception leaving the thread's function would end the process.
                upperFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // Without a second thread the caller's thread blurs the whole image in Finish.
        lowerSource = source;
        lowerTarget = target;
    }
}

CParallelBoxBlur::~CParallelBoxBlur()
{
    if (upperBand.joinable())
        upperBand.join();
}

void CParallelBoxBlur::Finish()
{
    // Held until the join, so the upper band is no longer writing when Finish throws.
    std::exception_ptr lowerFailure;
    try {
        BlurBand(lowerSource, lowerTarget, boxSize);
    } catch (...) {
        lowerFailure = std::current_exception();
    }
    if (upperBand.joinable())
        upperBand.join();
    if (upperFailure)
        std::rethrow_exception(upperFailure);
    if (lowerFailure)
        std::rethrow_exception(lowerFailure);
}

void CParallelBoxBlur::Blur(const cv::Mat& source, cv::Mat& target, int box)
{
    CParallelBoxBlur blur(source, target, box);
    blur.Finish();
}
