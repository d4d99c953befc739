#include "compose/BlendModes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace compose {

cv::Mat SoftEdgeMask(const cv::Mat& peephole, int edge)
{
    cv::Mat mask(peephole.size(), CV_8UC1, cv::Scalar::all(0));
    const cv::Rect painted = cv::boundingRect(peephole);
    if (painted.empty())
        return mask;
    // The distance to the nearest unpainted pixel is measured inside the painted box with a
    // frame of unpainted pixels around it; where the box meets the photo's border the frame
    // repeats the peephole, as a peephole reaching the border has no edge there.
    cv::Mat framed;
    cv::copyMakeBorder(peephole(painted), framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    const int last = framed.rows - 1;
    const int right = framed.cols - 1;
    if (painted.y == 0)
        framed.row(1).copyTo(framed.row(0));
    if (painted.br().y == peephole.rows)
        framed.row(last - 1).copyTo(framed.row(last));
    if (painted.x == 0)
        framed.col(1).copyTo(framed.col(0));
    if (painted.br().x == peephole.cols)
        framed.col(right - 1).copyTo(framed.col(right));
    cv::Mat distance;
    cv::distanceTransform(framed, distance, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    const cv::Mat inside = distance(cv::Rect(1, 1, painted.width, painted.height));
    // The first painted pixel is 1 from the edge; `edge` pixels on, the secondary is alone.
    const double ramp = std::max(1, edge);
    cv::Mat target = mask(painted);
    inside.convertTo(target, CV_8U, 255.0 / ramp);
    return mask;
}

} // namespace compose
