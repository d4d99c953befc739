#include "compose/BlendModes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/detail/gcgraph.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace compose {

namespace {

// Every cut edge costs this beyond the two pixels' difference, so that where the photos
// agree the shorter edge wins over a wandering one.
constexpr float EdgeLength = 2.0f;
// Each band pixel leans this much to the side it was painted on: with nothing to avoid the
// edge stays where it was drawn.
constexpr float PaintedSide = 2.0f;
// Where the secondary has no image data the result must keep the primary.
constexpr float Forbidden = 1e9f;

// How a pixel of the region takes part in the cut.
struct Band {
    cv::Mat node;   // 32-bit: the pixel's vertex, or -1 outside the band
    cv::Mat inside; // 8-bit: 255 where painted
    cv::Mat source; // 8-bit: 255 where the secondary stays whatever the cut (the band's inner side)
    int count = 0;
};

// The pixels less than `edge` from the painted edge, on either side of it. The photo's
// border is no edge: distances are measured inside the region only.
Band FindBand(const cv::Mat& peephole, int edge)
{
    Band band;
    band.inside = peephole >= 128;
    cv::Mat fromOutside;
    cv::Mat fromInside;
    cv::distanceTransform(band.inside, fromOutside, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    cv::distanceTransform(~band.inside, fromInside, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    const cv::Mat near = (fromOutside <= float(edge)) & (fromInside <= float(edge));
    band.source = band.inside & ~near;
    band.node = cv::Mat(peephole.size(), CV_32SC1, cv::Scalar::all(-1));
    for (int y = 0; y < near.rows; ++y) {
        const std::uint8_t* in = near.ptr<std::uint8_t>(y);
        int* node = band.node.ptr<int>(y);
        for (int x = 0; x < near.cols; ++x)
            if (in[x])
                node[x] = band.count++;
    }
    return band;
}

// How much the two photos differ at each pixel: the sum over the colour channels, in 8-bit
// levels at every depth, as the costs beside it are.
template <typename T>
cv::Mat DifferenceCost(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& validity)
{
    constexpr float levelsPerValue = 255.0f / float(std::numeric_limits<T>::max());
    cv::Mat difference;
    cv::absdiff(primary, secondary, difference);
    cv::Mat cost(primary.size(), CV_32FC1);
    const int channels = primary.channels();
    for (int y = 0; y < cost.rows; ++y) {
        const T* d = difference.ptr<T>(y);
        const std::uint8_t* valid = validity.ptr<std::uint8_t>(y);
        float* out = cost.ptr<float>(y);
        for (int x = 0; x < cost.cols; ++x)
            out[x] = valid[x] ? float(d[x * channels] + d[x * channels + 1] + d[x * channels + 2]) * levelsPerValue
                              : Forbidden;
    }
    return cost;
}

cv::Mat DifferenceCost(const ComposeInputs& part)
{
    return part.primary.depth() == CV_16U ? DifferenceCost<std::uint16_t>(part.primary, part.secondary, part.validity)
                                          : DifferenceCost<std::uint8_t>(part.primary, part.secondary, part.validity);
}

using Graph = cv::detail::GCGraph<float>;

// The cut between pixels a and b (a in the band) costs what the edge through them would show.
void Link(Graph& graph, const Band& band, const cv::Mat& cost, cv::Point a, cv::Point b)
{
    const float weight = std::min(cost.at<float>(a) + cost.at<float>(b), Forbidden) + EdgeLength;
    const int i = band.node.at<int>(a);
    const int j = band.node.at<int>(b);
    if (j >= 0)
        graph.addEdges(i, j, weight, weight);
    else if (band.source.at<std::uint8_t>(b))
        graph.addTermWeights(i, weight, 0.0f);
    else
        graph.addTermWeights(i, 0.0f, weight);
}

Graph BuildGraph(const Band& band, const cv::Mat& cost)
{
    Graph graph(unsigned(band.count), unsigned(band.count) * 4);
    for (int i = 0; i < band.count; ++i)
        graph.addVtx();
    const int rows = band.node.rows;
    const int cols = band.node.cols;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int i = band.node.at<int>(y, x);
            if (i < 0)
                continue;
            const bool painted = band.inside.at<std::uint8_t>(y, x) != 0;
            graph.addTermWeights(i, painted ? PaintedSide : 0.0f, painted ? 0.0f : PaintedSide);
            if (cost.at<float>(y, x) >= Forbidden)
                graph.addTermWeights(i, 0.0f, Forbidden);
            // Each pair of band pixels once; a pixel beside the band ties to its side.
            if (x + 1 < cols)
                Link(graph, band, cost, {x, y}, {x + 1, y});
            if (y + 1 < rows)
                Link(graph, band, cost, {x, y}, {x, y + 1});
            if (x > 0 && band.node.at<int>(y, x - 1) < 0)
                Link(graph, band, cost, {x, y}, {x - 1, y});
            if (y > 0 && band.node.at<int>(y - 1, x) < 0)
                Link(graph, band, cost, {x, y}, {x, y - 1});
        }
    return graph;
}

// The cut of the band of `reach` pixels on either side of `peephole`'s edge: 255 on the
// secondary's side. All of `part`'s images cover one region.
cv::Mat CutBand(const ComposeInputs& part, const cv::Mat& peephole, int reach)
{
    const Band band = FindBand(peephole, reach);
    // A peephole covering the whole region has no edge to move (and a graph without vertices
    // makes the flow throw).
    if (band.count == 0)
        return band.source;
    const cv::Mat cost = DifferenceCost(part);
    Graph graph = BuildGraph(band, cost);
    graph.maxFlow();
    cv::Mat mask = band.source.clone();
    for (int y = 0; y < mask.rows; ++y) {
        const int* node = band.node.ptr<int>(y);
        std::uint8_t* out = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (node[x] >= 0 && graph.inSourceSegment(node[x]))
                out[x] = 255;
    }
    return mask;
}

// A band reaching farther than this is cut first on the photos shrunk to bring it to this
// reach, then at full size only around that coarse cut: the graph stays small and the flow
// fast (a 60-pixel edge around a 24-megapixel photo's peephole is a million pixels).
constexpr int FarthestReach = 8;

ComposeInputs Shrunk(const ComposeInputs& part, int scale)
{
    const cv::Size size((part.primary.cols + scale - 1) / scale, (part.primary.rows + scale - 1) / scale);
    ComposeInputs shrunk;
    cv::resize(part.primary, shrunk.primary, size, 0.0, 0.0, cv::INTER_AREA);
    cv::resize(part.secondary, shrunk.secondary, size, 0.0, 0.0, cv::INTER_AREA);
    cv::resize(part.peephole, shrunk.peephole, size, 0.0, 0.0, cv::INTER_AREA);
    // A coarse pixel holds image data only where all of its fine ones do.
    cv::resize(part.validity != 0, shrunk.validity, size, 0.0, 0.0, cv::INTER_AREA);
    shrunk.validity = shrunk.validity == 255;
    return shrunk;
}

cv::Mat Cut(const ComposeInputs& part, int reach)
{
    if (reach <= FarthestReach)
        return CutBand(part, part.peephole, reach);
    const int scale = (reach + FarthestReach - 1) / FarthestReach;
    const cv::Mat coarse = Cut(Shrunk(part, scale), reach / scale);
    cv::Mat guide;
    cv::resize(coarse, guide, part.peephole.size(), 0.0, 0.0, cv::INTER_LINEAR);
    return CutBand(part, guide >= 128, scale);
}

} // namespace

cv::Mat SeamMask(const ComposeInputs& inputs, int edge)
{
    cv::Mat mask(inputs.peephole.size(), CV_8UC1, cv::Scalar::all(0));
    const cv::Mat painted = inputs.peephole >= 128;
    const cv::Rect box = cv::boundingRect(painted);
    if (box.empty())
        return mask;
    // The band is `edge` pixels wide, centred on the painted edge. The region holds it with
    // an unpainted frame wherever the box is not at the photo's border.
    const int reach = std::max(1, edge / 2);
    const int frame = 2 * reach + 2;
    const cv::Rect region = GrownWithin(box, frame, mask.size());
    const ComposeInputs part{inputs.primary(region), inputs.secondary(region), inputs.validity(region),
                             inputs.peephole(region)};
    cv::Mat target = mask(region);
    Cut(part, reach).copyTo(target);
    // A peephole no wider than the band could be cut away whole; what was painted is meant.
    if (cv::countNonZero(target) == 0)
        painted.copyTo(mask);
    return mask;
}

} // namespace compose
