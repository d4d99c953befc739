/*
 * Fills a list of textured triangles into a render target on the CPU. The calling thread first
 * turns clip-space vertices into screen triangles, dropping culled ones and cutting far-reaching
 * ones down, and gives each an edge set for coverage and two planes for texture coordinates.
 * Worker threads then walk that finished list, solve each row for its run of covered pixels and
 * hand the run to the pixel function. Setup must end before the workers start, since they all read
 * the one list. Each row belongs to a single worker, so the target is written without locks and
 * overlapping triangles keep their submission order.
 */
#include "platform/gpu/raster/Rasterizer.h"

#include "platform/gpu/raster/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace gpu {
namespace {

constexpr int SubpixelBits = 8;
constexpr double SubpixelScale = 1 << SubpixelBits;
constexpr int BandRows = 8;
// Vertices farther than this outside the viewport are clipped first, which keeps the
// fixed-point edge arithmetic inside 64 bits.
constexpr double GuardBand = 1 << 20;

struct ScreenPoint {
    double x, y;
};

struct PixelRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// texcoord = a x + b y + c over screen pixel coordinates.
struct Plane {
    double a, b, c;
    double At(double x, double y) const { return a * x + b * y + c; }
};

// One side of a triangle, directed from a to b. The edge function E is positive on the inner side,
// which holds only because AddTriangle orders the corners clockwise on screen.
struct Edge {
    int64_t dx, dy;  // b - a, fixed point
    int64_t ax, ay;
    int64_t bias;    // 0 for a top or left edge, -1 otherwise
};

struct Triangle {
    std::array<Edge, 3> edges;
    int firstRow, lastRow;  // inclusive, already inside the scissor rows
    int firstColumn, lastColumn;
};

struct Interpolation {
    Plane u, v;
};

// Integer division in C++ truncates toward zero, which would shift bounds left of or above the
// origin by one pixel: -128 / 256 gives 0, but the floor is -1.
int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Needs w > 0, which SetUp checks first. Clip-space y points up and screen y down, hence 1 - y: y
// = 1 lands on the viewport's top edge.
ScreenPoint ToScreen(const Float4& clip, const D3D11_VIEWPORT& vp)
{
    const double x = clip.x / clip.w, y = clip.y / clip.w;
    return {vp.TopLeftX + (x + 1.0) * 0.5 * vp.Width, vp.TopLeftY + (1.0 - y) * 0.5 * vp.Height};
}

PixelRect ScissorOf(const RenderSurface& target, const D3D11_VIEWPORT& vp)
{
    // Pixels whose centres lie inside the viewport, within the target.
    const auto first = [](double edge) { return static_cast<int>(std::ceil(edge - 0.5)); };
    // The same rounding serves both ends, so viewports that share an edge share no pixel: an edge
    // at 10.5 gives 10, which as a left bound includes column 10 (centre 10.5) and as an exclusive
    // right bound leaves it out.
    return {std::max(0, first(vp.TopLeftX)), std::max(0, first(vp.TopLeftY)),
            std::min(target.width, first(vp.TopLeftX + vp.Width)),
            std::min(target.height, first(vp.TopLeftY + vp.Height))};
}

// Signed area of the screen triangle, y down: positive when it turns clockwise on screen.
double ScreenArea(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

bool Culled(double area, const RasterSettings& settings)
{
    // Dropped in every cull mode, because PlanesOf divides by this area.
    if (area == 0.0)
        return true;
    const bool clockwise = area > 0.0;
    const bool front = settings.frontCounterClockwise ? !clockwise : clockwise;
    return (settings.cullMode == D3D11_CULL_BACK && !front) || (settings.cullMode == D3D11_CULL_FRONT && front);
}

// Solves each coordinate's plane through the three corners by Cramer's rule. With corners (0,0),
// (4,0), (0,4) and u = 0, 1, 0, det is 16, a = 1 x 4 / 16 = 0.25 and b = 0, so u at x = 2 is 0.5.
Interpolation PlanesOf(const std::array<ScreenPoint, 3>& p, const std::array<Float2, 3>& t)
{
    const double det = ScreenArea(p[0], p[1], p[2]);
    const auto plane = [&](double f0, double f1, double f2) {
        const double a = ((f1 - f0) * (p[2].y - p[0].y) - (f2 - f0) * (p[1].y - p[0].y)) / det;
        const double b = ((f2 - f0) * (p[1].x - p[0].x) - (f1 - f0) * (p[2].x - p[0].x)) / det;
        return Plane{a, b, f0 - a * p[0].x - b * p[0].y};
    };
    return {plane(t[0].x, t[1].x, t[2].x), plane(t[0].y, t[1].y, t[2].y)};
}

Edge EdgeOf(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    const int64_t dx = bx - ax, dy = by - ay;
    // With the inside on the left of a -> b in y-down coordinates: a left edge runs upward,
    // a top edge runs to the right.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // E is an integer, so a bias of -1 turns E >= 0 into E > 0. Two triangles sharing a side run
    // it in opposite directions, so just one of them owns a pixel centre lying exactly on it: no
    // gap and no double drawing.
    return {dx, dy, ax, ay, topLeft ? 0 : -1};
}

// Columns [first, last] of row `row` inside the triangle; empty when first > last.
void SpanOf(const Triangle& tri, int row, int& first, int& last)
{
    const int64_t py = (int64_t{row} << SubpixelBits) + (1 << (SubpixelBits - 1));
    int64_t low = tri.firstColumn, high = tri.lastColumn;
    for (const Edge& e : tri.edges) {
        // E(x) = dx (py - ay) - dy (px - ax) with px = 256 x + 128; inside when E + bias >= 0.
        const int64_t c = e.dx * (py - e.ay) - e.dy * ((1 << (SubpixelBits - 1)) - e.ax) + e.bias;
        const int64_t k = e.dy << SubpixelBits;
        // A horizontal side has the same E along the whole row, so it either rejects the row or
        // does not limit it.
        if (k == 0) {
            if (c < 0) {
                first = 1, last = 0;
                return;
            }
        } else if (k < 0) {
            low = std::max(low, -FloorDiv(c, -k));  // x >= ceil(-c / -k)
        } else {
            high = std::min(high, FloorDiv(c, k));
        }
    }
    first = static_cast<int>(low);
    last = static_cast<int>(high);
}

// Cuts the triangle against one side after another, left, top, right, bottom, each working on the
// polygon the last one left. The bounds are the scissor grown by one pixel, so the new sides lie
// clear of the pixel centres that can be drawn. Empty when nothing is left.
std::vector<ScreenPoint> ClipToGuardBand(const std::array<ScreenPoint, 3>& triangle, const PixelRect& scissor)
{
    std::vector<ScreenPoint> polygon(triangle.begin(), triangle.end());
    const double bounds[4] = {scissor.left - 1.0, scissor.top - 1.0, scissor.right + 1.0, scissor.bottom + 1.0};
    for (int side = 0; side < 4; ++side) {
        const auto value = [&](const ScreenPoint& p) {
            const double coordinate = side % 2 == 0 ? p.x : p.y;
            return side < 2 ? coordinate - bounds[side] : bounds[side] - coordinate;  // >= 0 inside
        };
        std::vector<ScreenPoint> kept;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ScreenPoint& a = polygon[i];
            const ScreenPoint& b = polygon[(i + 1) % polygon.size()];
            const double va = value(a), vb = value(b);
            if (va >= 0)
                kept.push_back(a);
            if ((va >= 0) != (vb >= 0)) {
                // The signs differ here, so the divisor is never 0: va = 3 and vb = -1 put the
                // crossing at t = 0.75.
                const double t = va / (va - vb);
                kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        }
        polygon = std::move(kept);
        if (polygon.size() < 3)
            return {};
    }
    return polygon;
}

bool NeedsClipping(const std::array<ScreenPoint, 3>& p, const PixelRect& scissor)
{
    return std::any_of(p.begin(), p.end(), [&](const ScreenPoint& q) {
        return q.x < scissor.left - GuardBand || q.x > scissor.right + GuardBand || q.y < scissor.top - GuardBand ||
               q.y > scissor.bottom + GuardBand;
    });
}

// Appends the snapped triangle a, b, c (any winding) if it covers part of the scissor.
void AddTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, const PixelRect& scissor, std::vector<Triangle>& out)
{
    // Culling has already judged the original winding, so turning the triangle here changes only
    // the edge order that coverage needs.
    if (ScreenArea(a, b, c) < 0)
        std::swap(b, c);
    // Rounds to 1/256 pixel. Equal corners of neighbouring triangles snap to the same point, so
    // their common side stays identical in both.
    const auto snap = [](double v) { return static_cast<int64_t>(std::llround(v * SubpixelScale)); };
    const int64_t x[3] = {snap(a.x), snap(b.x), snap(c.x)};
    const int64_t y[3] = {snap(a.y), snap(b.y), snap(c.y)};
    if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) <= 0)
        return;  // degenerate once snapped
    Triangle tri;
    for (int i = 0; i < 3; ++i)
        tri.edges[i] = EdgeOf(x[i], y[i], x[(i + 1) % 3], y[(i + 1) % 3]);
    const auto lowest = [](const int64_t* v) { return std::min({v[0], v[1], v[2]}); };
    const auto highest = [](const int64_t* v) { return std::max({v[0], v[1], v[2]}); };
    // Pixel i has its centre at 256 i + 128.
    const auto firstCentre = [](int64_t v) { return static_cast<int>(FloorDiv(v - 128 + 255, 256)); };
    const auto lastCentre = [](int64_t v) { return static_cast<int>(FloorDiv(v - 128, 256)); };
    tri.firstRow = std::max(scissor.top, firstCentre(lowest(y)));
    tri.lastRow = std::min(scissor.bottom - 1, lastCentre(highest(y)));
    tri.firstColumn = std::max(scissor.left, firstCentre(lowest(x)));
    tri.lastColumn = std::min(scissor.right - 1, lastCentre(highest(x)));
    if (tri.firstRow <= tri.lastRow && tri.firstColumn <= tri.lastColumn)
        out.push_back(tri);
}

// The pieces cut from one triangle differ in coverage but carry the same planes.
struct SetUpTriangle {
    Triangle coverage;
    Interpolation interpolation;
};

std::vector<SetUpTriangle> SetUp(std::span<const VertexOutput> vertices, const RasterSettings& settings,
                                 const PixelRect& scissor)
{
    std::vector<SetUpTriangle> result;
    std::vector<Triangle> pieces;
    // One or two vertices left over at the end of the list are ignored.
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const VertexOutput* v = &vertices[i];
        if (v[0].position.w <= 0 || v[1].position.w <= 0 || v[2].position.w <= 0)
            continue;
        const std::array<ScreenPoint, 3> p = {ToScreen(v[0].position, settings.viewport),
                                              ToScreen(v[1].position, settings.viewport),
                                              ToScreen(v[2].position, settings.viewport)};
        if (Culled(ScreenArea(p[0], p[1], p[2]), settings))
            continue;
        // Taken from the uncut corners, so clipping needs no texture coordinates for the points it
        // adds and the mapping runs unbroken across the pieces.
        const Interpolation planes = PlanesOf(p, {v[0].texcoord, v[1].texcoord, v[2].texcoord});
        pieces.clear();
        if (NeedsClipping(p, scissor)) {
            const auto polygon = ClipToGuardBand(p, scissor);
            // The clipped polygon is convex, so a fan from corner 0 covers it: five corners give
            // (0,1,2), (0,2,3) and (0,3,4). An empty polygon adds nothing.
            for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
                AddTriangle(polygon[0], polygon[k], polygon[k + 1], scissor, pieces);
        } else {
            AddTriangle(p[0], p[1], p[2], scissor, pieces);
        }
        for (const Triangle& piece : pieces)
            result.push_back({piece, planes});
    }
    return result;
}

void DrawRow(const RenderSurface& target, const SetUpTriangle& tri, int row, PixelFunction program,
             const PixelStageBindings& bindings)
{
    int first, last;
    SpanOf(tri.coverage, row, first, last);
    if (first > last)
        return;
    const double cx = first + 0.5, cy = row + 0.5;
    const Interpolation& ip = tri.interpolation;
    // Texture coordinates are taken at the centre of the first covered pixel. Along a row only x
    // changes, so the a terms of the planes are the whole step per pixel.
    const PixelSpan span{target.data + static_cast<std::size_t>(row) * target.rowPitch + std::size_t(first) * 4,
                         last - first + 1, ip.u.At(cx, cy), ip.v.At(cx, cy), ip.u.a, ip.v.a};
    program(span, bindings);
}

} // namespace

void RasterizeTriangles(const RenderSurface& target, const RasterSettings& settings,
                        std::span<const VertexOutput> vertices, PixelFunction program,
                        const PixelStageBindings& bindings)
{
    const PixelRect scissor = ScissorOf(target, settings.viewport);
    if (scissor.left >= scissor.right || scissor.top >= scissor.bottom)
        return;
    const std::vector<SetUpTriangle> triangles = SetUp(vertices, settings, scissor);
    if (triangles.empty())
        return;
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = pool.Concurrency();
    // Bands of rows dealt out in turn, so every part gets a share of any image.
    pool.Run(parts, [&](int part) {
        for (const SetUpTriangle& tri : triangles) {
            for (int row = tri.coverage.firstRow; row <= tri.coverage.lastRow; ++row) {
                // With 4 parts, rows 0-7 go to part 0, rows 8-15 to part 1, and part 0 takes over
                // again at row 32. The choice depends on the target row and not on the triangle,
                // which is what keeps a row with one part.
                if ((row / BandRows) % parts == part)
                    DrawRow(target, tri, row, program, bindings);
            }
        }
    });
}

} // namespace gpu
