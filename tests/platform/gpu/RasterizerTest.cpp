// Coverage rules of the software device: which pixels a triangle list writes.

#include "SoftwareDeviceFixture.h"

#include "platform/gpu/d3d/ShaderProgram.h"

#include <cmath>
#include <string>

namespace {

constexpr gpu::SignatureElement TestInputs[] = {{"POSITION", 0, 0, gpu::SignatureType::Float32, 4}};
// Serves as the output of the vertex program and as the input of the pixel program, which keeps
// the two stages in agreement.
constexpr gpu::SignatureElement TestOutputs[] = {{"SV_POSITION", 0, 0, gpu::SignatureType::Float32, 4}};

// The position goes through untouched, so the tests alone decide the clip coordinates. The vertex
// buffer holds only x and y; Direct3D fills the rest with z = 0 and w = 1, so the division by w
// changes nothing.
void PassThroughVertex(const gpu::VertexInput& input, const gpu::ConstantBufferBindings&, gpu::VertexOutput& output)
{
    output.position = input.registers[0];
    output.texcoord = {0, 0};
}

// Adds one to the red channel of every pixel it covers, so overdraw shows as 2.
void CountingPixel(const gpu::PixelSpan& span, const gpu::PixelStageBindings&)
{
    for (int i = 0; i < span.count; ++i)
        ++span.target[i * 4];
}

const gpu::ShaderProgram PassThroughVertexProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Vertex, "vs_4_0", "VS", TestInputs, TestOutputs, {},
    PassThroughVertex, nullptr};
const gpu::ShaderProgram CountingPixelProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Pixel, "ps_4_0", "PS", TestOutputs, {}, {}, nullptr, CountingPixel};

struct Point {
    float x, y;  // target pixels, y down
};

class RasterizerTest : public SoftwareDeviceFixture {
protected:
    void SetUp() override
    {
        MakeTarget(Size, Size);
        // The software device takes a ShaderProgram and its size where Direct3D takes compiled
        // bytecode. The layout below is given the same program, whose input signature it is
        // matched against.
        ASSERT_EQ(device->CreateVertexShader(&PassThroughVertexProgram, sizeof(PassThroughVertexProgram), nullptr,
                                             &vertexShader),
                  S_OK);
        ASSERT_EQ(device->CreatePixelShader(&CountingPixelProgram, sizeof(CountingPixelProgram), nullptr,
                                            &pixelShader),
                  S_OK);
        const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0,
                                               D3D11_INPUT_PER_VERTEX_DATA, 0};
        ASSERT_EQ(device->CreateInputLayout(&element, 1, &PassThroughVertexProgram, sizeof(PassThroughVertexProgram),
                                            &layout),
                  S_OK);
        context->VSSetShader(vertexShader.Get(), nullptr, 0);
        context->PSSetShader(pixelShader.Get(), nullptr, 0);
        context->IASetInputLayout(layout.Get());
        // The counts start from 0, because the pixel program adds to what the target already
        // holds.
        Clear(0, 0, 0, 0);
    }

    // The context has to keep its own reference to the state, as the local pointer releases it on
    // return.
    void SetCulling(D3D11_CULL_MODE cull, bool frontCounterClockwise)
    {
        const D3D11_RASTERIZER_DESC desc{D3D11_FILL_SOLID, cull, frontCounterClockwise, 0, 0, 0, FALSE, FALSE,
                                         FALSE, FALSE};
        gpu::ComPtr<ID3D11RasterizerState> state;
        ASSERT_EQ(device->CreateRasterizerState(&desc, &state), S_OK);
        context->RSSetState(state.Get());
    }

    // Draws the points as a triangle list, given in target pixels.
    void DrawTriangles(const std::vector<Point>& points)
    {
        std::vector<float> clip;
        for (const Point& p : points) {
            // Maps target pixels to clip space for a viewport over the whole target: x = 0, 8, 16
            // become -1, 0, 1. The y axis is turned over, so y = 0 becomes 1 and y = 16 becomes
            // -1.
            clip.push_back(2.0f * p.x / Size - 1.0f);
            clip.push_back(1.0f - 2.0f * p.y / Size);
        }
        // Each point is two floats, 8 bytes, which is also the stride below. An immutable buffer
        // must get its contents at creation.
        const D3D11_BUFFER_DESC desc{UINT(clip.size() * 4), D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA data{clip.data(), 0, 0};
        gpu::ComPtr<ID3D11Buffer> buffer;
        ASSERT_EQ(device->CreateBuffer(&desc, &data, &buffer), S_OK);
        const UINT stride = 8, offset = 0;
        ID3D11Buffer* buffers[] = {buffer.Get()};
        context->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        context->Draw(UINT(points.size()), 0);
    }

    // One count per pixel, row by row, so pixel (x, y) is at y * Size + x. Each call reads the
    // target back again.
    std::vector<int> Counts()
    {
        std::vector<int> counts;
        for (const Pixel& p : ReadBack())
            counts.push_back(p[0]);
        return counts;
    }

    // A power of two makes the conversion to clip space exact for half pixels: 1.5 becomes
    // -0.8125. The tests with edges through pixel centres depend on that.
    static constexpr int Size = 16;
    gpu::ComPtr<ID3D11VertexShader> vertexShader;
    gpu::ComPtr<ID3D11PixelShader> pixelShader;
    gpu::ComPtr<ID3D11InputLayout> layout;
};

// Even-odd test of a pixel centre against a convex polygon given clockwise on screen.
bool StrictlyInside(const std::vector<Point>& polygon, float x, float y)
{
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        // The cross product tells on which side of the edge a-b the point lies; with y pointing
        // down it is positive inside a clockwise polygon. For the edge (0,0)-(16,0) and the point
        // (0.5,0.5) it is 16 * 0.5 = 8. A point on the line gives 0 and counts as outside.
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) <= 0)
            return false;
    }
    return true;
}

// Within the snapping of vertex positions (1/256 pixel) of an edge: either answer is right.
bool OnBoundary(const std::vector<Point>& polygon, float x, float y)
{
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        // The cross product divided by the edge's length is the distance to the line through the
        // edge, not to the edge alone. Centres on its extension beyond the corners are therefore
        // left open too. The limit of 0.01 is a little over twice the snapping step of about
        // 0.004.
        const double distance = std::abs((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
        if (distance < 0.01)
            return true;
    }
    return false;
}

struct QuadCase {
    std::string name;
    std::vector<Point> corners;  // clockwise on screen
};

void PrintTo(const QuadCase& c, std::ostream* out) { *out << c.name; }

class SharedEdgeTest : public RasterizerTest, public testing::WithParamInterface<QuadCase> {};

TEST_P(SharedEdgeTest, QuadSplitOnItsDiagonalCoversEveryInnerPixelOnce)
{
    SetCulling(D3D11_CULL_NONE, false);
    const auto& c = GetParam().corners;
    // Both triangles run along the diagonal from corner 0 to corner 2, in opposite directions.
    DrawTriangles({c[0], c[1], c[2], c[0], c[2], c[3]});
    const std::vector<int> counts = Counts();
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const int count = counts[y * Size + x];
            // Checked before boundary pixels are skipped: whichever way an edge pixel is decided,
            // it must not be drawn twice. The diagonal is no edge of the polygon, so pixels on it
            // must be drawn exactly once.
            EXPECT_LE(count, 1) << "pixel " << x << "," << y << " drawn twice";
            if (OnBoundary(c, x + 0.5f, y + 0.5f))
                continue;
            if (StrictlyInside(c, x + 0.5f, y + 0.5f))
                EXPECT_EQ(count, 1) << "pixel " << x << "," << y << " left out";
            else
                EXPECT_EQ(count, 0) << "pixel " << x << "," << y << " drawn outside";
        }
    }
}

// In the second case the diagonal runs through the centres (1.5,1.5), (2.5,2.5) and so on, which
// touch both triangles and must go to just one. The fractional corners make edges that miss the
// grid, and the diamond has four slanted sides.
INSTANTIATE_TEST_SUITE_P(
    Quads, SharedEdgeTest,
    testing::Values(QuadCase{"WholeTarget", {{0, 0}, {16, 0}, {16, 16}, {0, 16}}},
                    QuadCase{"DiagonalThroughPixelCentres", {{0.5f, 0.5f}, {12.5f, 0.5f}, {12.5f, 12.5f}, {0.5f, 12.5f}}},
                    QuadCase{"FractionalCorners", {{1.3f, 2.7f}, {14.1f, 1.9f}, {13.6f, 15.2f}, {2.2f, 13.4f}}},
                    QuadCase{"Diamond", {{8, 0.5f}, {15.5f, 8}, {8, 15.5f}, {0.5f, 8}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(RasterizerTest, FanAroundOneVertexDrawsEachPixelOnce)
{
    SetCulling(D3D11_CULL_NONE, false);
    // The centre of pixel (8, 8), so all seven triangles meet exactly on a point where coverage is
    // sampled.
    const Point centre{8.5f, 8.5f};
    std::vector<Point> triangles;
    constexpr int Slices = 7;
    for (int i = 0; i < Slices; ++i) {
        // The end angle of one slice is computed by the same expression as the start angle of the
        // next, so neighbours get identical corners and truly share an edge.
        const double a0 = 2 * M_PI * i / Slices, a1 = 2 * M_PI * (i + 1) / Slices;
        triangles.push_back(centre);
        triangles.push_back({float(8.5 + 7 * std::cos(a0)), float(8.5 + 7 * std::sin(a0))});
        triangles.push_back({float(8.5 + 7 * std::cos(a1)), float(8.5 + 7 * std::sin(a1))});
    }
    DrawTriangles(triangles);
    for (int count : Counts())
        EXPECT_LE(count, 1);
    EXPECT_EQ(Counts()[8 * Size + 8], 1);  // the shared vertex's own pixel
}

TEST_F(RasterizerTest, EdgeThroughPixelCentresKeepsLeftAndTopDropsRightAndBottom)
{
    SetCulling(D3D11_CULL_NONE, false);
    // Sides at x = 1.5 and 3.5, y = 1.5 and 3.5: centres on the left and top edges count.
    DrawTriangles({{1.5f, 1.5f}, {3.5f, 1.5f}, {3.5f, 3.5f}, {1.5f, 1.5f}, {3.5f, 3.5f}, {1.5f, 3.5f}});
    const std::vector<int> counts = Counts();
    // Centres at 1.5 lie on the left and top edges and are kept, those at 2.5 are inside, and
    // those at 3.5 lie on the right and bottom edges and are dropped. That leaves pixels 1 and 2
    // in each direction.
    std::vector<int> expected(Size * Size, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            expected[y * Size + x] = 1;
    EXPECT_EQ(counts, expected);
}

// A rasterizer state and whether each of the two windings should survive it.
struct CullCase {
    std::string name;
    D3D11_CULL_MODE cull;
    bool frontCounterClockwise;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

void PrintTo(const CullCase& c, std::ostream* out) { *out << c.name; }

class CullingTest : public RasterizerTest, public testing::WithParamInterface<CullCase> {};

TEST_P(CullingTest, WindingOnScreenDecidesAgainstTheRasterizerState)
{
    const CullCase& c = GetParam();
    SetCulling(c.cull, c.frontCounterClockwise);
    DrawTriangles({{1, 1}, {7, 1}, {1, 7}});     // clockwise on screen, top-left corner
    DrawTriangles({{15, 15}, {15, 9}, {9, 15}});  // the same shape turned counter-clockwise
    const std::vector<int> counts = Counts();
    // Pixel (2, 2) is well inside the first triangle and pixel (14, 14) inside the second, so the
    // edge rules play no part in the answer.
    EXPECT_EQ(counts[2 * Size + 2], c.clockwiseDrawn ? 1 : 0);
    EXPECT_EQ(counts[14 * Size + 14], c.counterClockwiseDrawn ? 1 : 0);
}

// The first two cases differ only in which winding is the front, and the surviving triangle
// changes with it. Culling the front with clockwise as front leaves the counter-clockwise
// triangle.
INSTANTIATE_TEST_SUITE_P(States, CullingTest,
                         testing::Values(CullCase{"BackClockwiseFront", D3D11_CULL_BACK, false, true, false},
                                         CullCase{"BackCounterClockwiseFront", D3D11_CULL_BACK, true, false, true},
                                         CullCase{"Front", D3D11_CULL_FRONT, false, false, true},
                                         CullCase{"None", D3D11_CULL_NONE, false, true, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RasterizerTest, NoStateCullsCounterClockwiseTriangles)
{
    // SetUp binds no rasterizer state, so Direct3D's default applies: cull back faces, with
    // clockwise as front. Both triangles are in one draw, so culling has to be decided for each
    // triangle.
    DrawTriangles({{1, 1}, {7, 1}, {1, 7}, {15, 15}, {15, 9}, {9, 15}});
    EXPECT_EQ(Counts()[2 * Size + 2], 1);
    EXPECT_EQ(Counts()[14 * Size + 14], 0);
}

TEST_F(RasterizerTest, DrawingStaysInsideTheViewport)
{
    SetCulling(D3D11_CULL_NONE, false);
    // Left 4, top 2, width 8, height 6: columns 4 to 11 and rows 2 to 7 may be written.
    const D3D11_VIEWPORT viewport{4, 2, 8, 6, 0, 1};
    context->RSSetViewports(1, &viewport);
    // A triangle far larger than the viewport (clip coordinates -5 to 5 and beyond).
    DrawTriangles({{-64, -64}, {200, -64}, {-64, 200}});
    const std::vector<int> counts = Counts();
    // DrawTriangles still converts as if the viewport were the whole target, so the points do not
    // land on the pixels named. The triangle is large enough to cover the viewport all the same,
    // hence every pixel inside must be 1 and every one outside 0.
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            EXPECT_EQ(counts[y * Size + x], (x >= 4 && x < 12 && y >= 2 && y < 8) ? 1 : 0) << x << "," << y;
}

} // namespace
