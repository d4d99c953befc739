#include "compose/BlendModes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace compose {

namespace {

// A pixel `ramp` or more off the edge is 255 whatever lies further: a step of the 5 x 5
// distance mask moves at most 1.02 pixels per unit of distance, so an unpainted pixel beyond
// this many rows cannot bring a distance below `ramp`.
int ReachRows(int ramp)
{
    return ramp + ramp / 32 + 2;
}

// At most this many chunks are measured at once. A chunk's buffers, once freed, stay mapped
// for the images that follow, so every chunk in flight adds to the session's peak: some 6 MB
// each at 24 megapixels, for some 10 ms more than all 15 cores of the benchmark machine take.
constexpr int ChunksInFlight = 8;

// The ramp of the painted rows [first, end) into `mask`. The distance to the nearest unpainted
// pixel is measured over those rows and the reach around them, inside the painted box with a
// frame around it: copyMakeBorder takes the frame from the pixels around the rows (unpainted
// beside the box), and where the box meets the photo's border the frame repeats the peephole,
// as a peephole reaching the border has no edge there.
void RampRows(const cv::Mat& peephole, const cv::Rect& painted, int first, int end, int ramp, cv::Mat& mask)
{
    const int top = std::max(painted.y, first - ReachRows(ramp));
    const int bottom = std::min(painted.br().y, end + ReachRows(ramp));
    const cv::Rect reach(painted.x, top, painted.width, bottom - top);
    cv::Mat framed;
    cv::copyMakeBorder(peephole(reach), framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    const int last = framed.rows - 1;
    const int right = framed.cols - 1;
    if (reach.y == 0)
        framed.row(1).copyTo(framed.row(0));
    if (reach.br().y == peephole.rows)
        framed.row(last - 1).copyTo(framed.row(last));
    if (reach.x == 0)
        framed.col(1).copyTo(framed.col(0));
    if (reach.br().x == peephole.cols)
        framed.col(right - 1).copyTo(framed.col(right));
    cv::Mat distance;
    cv::distanceTransform(framed, distance, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    const cv::Mat inside = distance(cv::Rect(1, 1 + first - top, painted.width, end - first));
    // The first painted pixel is 1 from the edge; `ramp` pixels on, the secondary is alone.
    cv::Mat target = mask(cv::Rect(painted.x, first, painted.width, end - first));
    inside.convertTo(target, CV_8U, 255.0 / ramp);
}

} // namespace

cv::Mat SoftEdgeMask(const cv::Mat& peephole, int edge)
{
    cv::Mat mask(peephole.size(), CV_8UC1, cv::Scalar::all(0));
    const cv::Rect painted = cv::boundingRect(peephole);
    if (painted.empty())
        return mask;
    const int ramp = std::max(1, edge);
    // Chunks of twice the reach measure at most twice their own rows; each holds its framed rows
    // and their distances (9 bytes a pixel) only while it is measured, on one of the cores.
    const int chunkRows = std::max(16, 2 * ReachRows(ramp));
    const int chunks = (painted.height + chunkRows - 1) / chunkRows;
    cv::parallel_for_(cv::Range(0, chunks), [&](const cv::Range& range) {
        for (int chunk = range.start; chunk < range.end; ++chunk) {
            const int first = painted.y + chunk * chunkRows;
            RampRows(peephole, painted, first, std::min(painted.br().y, first + chunkRows), ramp, mask);
        }
    }, std::min(chunks, ChunksInFlight));
    return mask;
}

} // namespace compose
