#include "controls/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace imageview {
namespace {

// The control's sequence around the geometry: place an image, adopt a client size, zoom and pan.
struct View {
    View(std::uint32_t imageWidth, std::uint32_t imageHeight, int width, int height)
        : clientWidth(width), clientHeight(height), imageRect(ImageExtent(imageWidth, imageHeight))
    {
        minZoom = FitZoom(imageRect, clientWidth, clientHeight);
        SetZoom(minZoom);
    }

    void SetZoom(double requested)
    {
        zoom = LimitZoom(requested, minZoom);
        unitsPerPixel = UnitsPerPixel(zoom);
        viewRect = ViewRect(clientWidth, clientHeight, unitsPerPixel);
        imageScreenWidth = ImageScreenExtent(imageRect.left, imageRect.right, unitsPerPixel);
        imageScreenHeight = ImageScreenExtent(imageRect.bottom, imageRect.top, unitsPerPixel);
        SetPan(pan);
    }

    void SetPan(WorldPoint requested)
    {
        pan.x = LimitPanX(requested.x, viewRect, imageRect, clientWidth, imageScreenWidth);
        pan.y = LimitPanY(requested.y, viewRect, imageRect, clientHeight, imageScreenHeight);
        visibleRect = Moved(viewRect, pan);
    }

    // One mouse-move step of a pan drag, started where the previous step ended.
    void DragTo(int x, int y)
    {
        SetPan(DragPan(pan, dragX, dragY, x, y, unitsPerPixel));
        dragX = x;
        dragY = y;
    }

    ImagePoint ToImage(float x, float y) const
    {
        return ClientToImage(x, y, unitsPerPixel, visibleRect, imageRect);
    }

    ClientPoint ToClient(float x, float y) const
    {
        return ImageToClient(x, y, unitsPerPixel, visibleRect, imageRect);
    }

    int clientWidth;
    int clientHeight;
    WorldRect imageRect;
    double minZoom = 1.0;
    double zoom = 1.0;
    float unitsPerPixel = 1.0f;
    WorldRect viewRect;
    WorldRect visibleRect;
    int imageScreenWidth = 0;
    int imageScreenHeight = 0;
    WorldPoint pan;
    int dragX = 0;
    int dragY = 0;
};

constexpr float PixelTolerance = 1e-3f;

struct FitCase {
    std::string name;
    std::uint32_t imageWidth;
    std::uint32_t imageHeight;
    int clientWidth;
    int clientHeight;
    double fit;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitZoomTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitZoomTest, FitsTheLargerRatio)
{
    const FitCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FitZoom(ImageExtent(c.imageWidth, c.imageHeight), c.clientWidth, c.clientHeight),
                     c.fit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitZoomTest,
                         testing::Values(FitCase{"WideImage", 1000, 500, 800, 600, 0.8},
                                         FitCase{"TallImage", 500, 1000, 800, 600, 0.6},
                                         FitCase{"ExactFit", 800, 600, 800, 600, 1.0},
                                         FitCase{"SmallImageMagnified", 100, 50, 800, 600, 8.0},
                                         FitCase{"OnePixel", 1, 1, 10, 20, 10.0}),
                         [](const auto& info) { return info.param.name; });

struct ZoomCase {
    std::string name;
    double requested;
    double expected;
};

void PrintTo(const ZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitZoomTest : public testing::TestWithParam<ZoomCase> {};

TEST_P(LimitZoomTest, NeverBelowTheFit)
{
    EXPECT_DOUBLE_EQ(LimitZoom(GetParam().requested, 0.8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LimitZoomTest,
    testing::Values(ZoomCase{"BelowFit", 0.5, 0.8}, ZoomCase{"AtFit", 0.8, 0.8},
                    ZoomCase{"AboveFit", 2.0, 2.0}, ZoomCase{"NoUpperLimit", 1e6, 1e6},
                    ZoomCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0.8},
                    ZoomCase{"Negative", -3.0, 0.8}),
    [](const auto& info) { return info.param.name; });

TEST(ViewGeometryTest, ImageSmallerThanClientIsCentredWhateverThePanRequest)
{
    View view(1000, 500, 800, 600);
    EXPECT_DOUBLE_EQ(view.zoom, 0.8);
    EXPECT_EQ(view.imageScreenWidth, 800);
    EXPECT_EQ(view.imageScreenHeight, 400);
    for (const WorldPoint request : {WorldPoint{0, 0}, WorldPoint{1e6f, -1e6f}, WorldPoint{10, 20}}) {
        view.SetPan(request);
        EXPECT_FLOAT_EQ(view.pan.x, 499.5f);
        EXPECT_FLOAT_EQ(view.pan.y, 249.5f);
    }
}

TEST(ViewGeometryTest, PanStopsWhenAVisibleEdgeReachesTheOutermostPixelCentre)
{
    View view(1000, 500, 800, 600);
    view.SetZoom(2.0);
    view.SetPan({-1e6f, 1e6f});
    EXPECT_FLOAT_EQ(view.visibleRect.left, view.imageRect.left);
    EXPECT_FLOAT_EQ(view.visibleRect.top, view.imageRect.top);
    view.SetPan({1e6f, -1e6f});
    EXPECT_FLOAT_EQ(view.visibleRect.right, view.imageRect.right);
    EXPECT_FLOAT_EQ(view.visibleRect.bottom, view.imageRect.bottom);
    view.SetPan({500.0f, 250.0f});
    EXPECT_FLOAT_EQ(view.pan.x, 500.0f);
    EXPECT_FLOAT_EQ(view.pan.y, 250.0f);
}

// At zoom 10 a 10 x 10 image is 100 client pixels high, more than the 95 of the client area, yet the
// 9.5 world units shown exceed the 9 between the outermost pixel centres: both edges overshoot, and
// the left and top limits, tested first, win.
TEST(ViewGeometryTest, WhenBothEdgesOvershootTheTopLeftPixelCentreStaysInTheCorner)
{
    View view(10, 10, 95, 95);
    view.SetZoom(10.0);
    view.SetPan({4.5f, 4.5f});
    EXPECT_FLOAT_EQ(view.visibleRect.left, view.imageRect.left);
    EXPECT_FLOAT_EQ(view.visibleRect.top, view.imageRect.top);
    const ImagePoint topLeft = view.ToImage(0, 0);
    EXPECT_NEAR(topLeft.x, 0.0f, PixelTolerance);
    EXPECT_NEAR(topLeft.y, 0.0f, PixelTolerance);
}

TEST(ViewGeometryTest, DragMovesThePanByTheDistanceInImagePixels)
{
    View view(1000, 500, 800, 600);
    view.SetZoom(2.0);
    view.SetPan({500.0f, 250.0f});
    view.DragTo(10, 0);
    EXPECT_FLOAT_EQ(view.pan.x, 495.0f);
    view.DragTo(10, 10);
    EXPECT_FLOAT_EQ(view.pan.y, 255.0f);
}

TEST(ViewGeometryTest, DragBackFromALimitMovesTheImageAtOnce)
{
    View view(1000, 500, 800, 600);
    view.SetZoom(2.0);
    view.SetPan({500.0f, 250.0f});
    view.DragTo(5000, 0); // far beyond the left limit
    const float limit = view.pan.x;
    EXPECT_FLOAT_EQ(view.visibleRect.left, view.imageRect.left);
    view.DragTo(5010, 0);
    EXPECT_FLOAT_EQ(view.pan.x, limit);
    view.DragTo(5000, 0);
    EXPECT_FLOAT_EQ(view.pan.x, limit + 5.0f);
}

TEST(ViewGeometryTest, ZoomKeepsTheViewCentreWithinTheLimits)
{
    View view(1000, 500, 800, 600);
    view.SetZoom(4.0);
    view.SetPan({300.0f, 200.0f});
    view.SetZoom(WheelZoom(view.zoom, 120));
    EXPECT_FLOAT_EQ(view.pan.x, 300.0f);
    EXPECT_FLOAT_EQ(view.pan.y, 200.0f);
}

TEST(ViewGeometryTest, WheelStepsInAndOutReturnToTheStartingZoom)
{
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 120), 2.0 * std::sqrt(1.5));
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, -120), 2.0 * std::sqrt(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 0), WheelZoom(2.0, -1));
    EXPECT_DOUBLE_EQ(WheelZoom(2.0, 1), WheelZoom(2.0, 480));
    EXPECT_NEAR(WheelZoom(WheelZoom(2.0, 120), -120), 2.0, 1e-12);
}

TEST(ViewGeometryTest, ClientLengthsInImagePixels)
{
    EXPECT_FLOAT_EQ(ClientToImageLength(50.0f, 2.0), 25.0f);
    EXPECT_FLOAT_EQ(ClientToImageLength(50.0f, 0.5), 100.0f);
    EXPECT_FLOAT_EQ(ClientToImageLength(4.0f, 0.8), 5.0f);
}

struct ClientToImageCase {
    std::string name;
    double zoom;
    int clientX;
    int clientY;
    float imageX;
    float imageY;
    bool onImage;
};

void PrintTo(const ClientToImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClientToImageTest : public testing::TestWithParam<ClientToImageCase> {};

// A 4 x 4 image filling a client area of 4 x zoom pixels, centred.
TEST_P(ClientToImageTest, MapsClientPixelsToImagePixels)
{
    const ClientToImageCase& c = GetParam();
    const int side = static_cast<int>(4 * c.zoom);
    View view(4, 4, side, side);
    view.SetZoom(c.zoom);
    const ImagePoint point = view.ToImage(c.clientX, c.clientY);
    EXPECT_NEAR(point.x, c.imageX, PixelTolerance);
    EXPECT_NEAR(point.y, c.imageY, PixelTolerance);
    EXPECT_EQ(point.onImage, c.onImage);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ClientToImageTest,
    testing::Values(ClientToImageCase{"TopLeftPixelCentre", 2.0, 1, 1, 0.0f, 0.0f, true},
                    ClientToImageCase{"BottomRightPixelCentre", 2.0, 7, 7, 3.0f, 3.0f, true},
                    ClientToImageCase{"TopLeftCorner", 2.0, 0, 0, -0.5f, -0.5f, false},
                    ClientToImageCase{"OuterRim", 4.0, 1, 1, -0.25f, -0.25f, false},
                    ClientToImageCase{"RimRightOnly", 4.0, 15, 2, 3.25f, 0.0f, false},
                    ClientToImageCase{"RimBottomOnly", 4.0, 2, 15, 0.0f, 3.25f, false},
                    ClientToImageCase{"Inside", 4.0, 7, 11, 1.25f, 2.25f, true}),
    [](const auto& info) { return info.param.name; });

struct PlacementCase {
    std::string name;
    std::uint32_t imageWidth;
    std::uint32_t imageHeight;
    int clientWidth;
    int clientHeight;
    double zoom;
    WorldPoint pan;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewRoundTripTest : public testing::TestWithParam<PlacementCase> {
protected:
    View MakeView() const
    {
        const PlacementCase& c = GetParam();
        View view(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight);
        view.SetZoom(c.zoom);
        view.SetPan(c.pan);
        return view;
    }
};

TEST_P(ViewRoundTripTest, ClientToImageToClient)
{
    const View view = MakeView();
    for (const int x : {0, 1, 17, view.clientWidth / 2, view.clientWidth - 1}) {
        for (const int y : {0, 3, view.clientHeight / 2, view.clientHeight - 1}) {
            const ImagePoint image = view.ToImage(x, y);
            const ClientPoint client = view.ToClient(image.x, image.y);
            EXPECT_NEAR(client.x, x, PixelTolerance);
            EXPECT_NEAR(client.y, y, PixelTolerance);
        }
    }
}

TEST_P(ViewRoundTripTest, ImageToClientToImage)
{
    const View view = MakeView();
    const float right = view.imageRect.right;
    const float bottom = view.imageRect.top;
    for (const float x : {0.0f, 0.5f, right / 3.0f, right}) {
        for (const float y : {0.0f, 2.75f, bottom / 2.0f, bottom}) {
            const ClientPoint client = view.ToClient(x, y);
            const ImagePoint image = view.ToImage(client.x, client.y);
            EXPECT_NEAR(image.x, x, PixelTolerance);
            EXPECT_NEAR(image.y, y, PixelTolerance);
        }
    }
}

// The shader maps a unit-quad corner through mWorld, the pan and mProjection to clip space; the
// viewport then takes it to client pixels. It must land where ImageToClient puts that image corner.
TEST_P(ViewRoundTripTest, ShaderMatricesDrawTheImageWhereImageToClientPutsIt)
{
    const View view = MakeView();
    const ShaderMatrix world = WorldMatrix(GetParam().imageWidth, GetParam().imageHeight, view.imageRect);
    const ShaderMatrix projection = ProjectionMatrix(view.viewRect);
    const auto apply = [](const ShaderMatrix& m, const std::array<float, 4>& v) {
        std::array<float, 4> result{};
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k)
                result[row] += m[row * 4 + k] * v[k];
        }
        return result;
    };
    struct Corner {
        float quadX, quadY, imageX, imageY;
    };
    const float right = view.imageRect.right + 0.5f;
    const float bottom = view.imageRect.top + 0.5f;
    for (const Corner corner : {Corner{-0.5f, 0.5f, -0.5f, -0.5f}, Corner{0.5f, -0.5f, right, bottom},
                                Corner{0.5f, 0.5f, right, -0.5f}}) {
        std::array<float, 4> position = apply(world, {corner.quadX, corner.quadY, 0.5f, 1.0f});
        position[0] -= view.pan.x;
        position[1] -= view.pan.y;
        const std::array<float, 4> clip = apply(projection, position);
        const float clientX = (clip[0] / clip[3] + 1.0f) * 0.5f * view.clientWidth;
        const float clientY = (1.0f - clip[1] / clip[3]) * 0.5f * view.clientHeight;
        const ClientPoint expected = view.ToClient(corner.imageX, corner.imageY);
        EXPECT_NEAR(clientX, expected.x, 0.01f);
        EXPECT_NEAR(clientY, expected.y, 0.01f);
        EXPECT_GE(clip[2], 0.0f);
        EXPECT_LE(clip[2], 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, ViewRoundTripTest,
                         testing::Values(PlacementCase{"Fitted", 1000, 500, 800, 600, 0.0, {0, 0}},
                                         PlacementCase{"Zoomed", 1000, 500, 800, 600, 2.0, {300, 100}},
                                         PlacementCase{"OddSizes", 37, 91, 333, 211, 3.7, {20, 70}},
                                         PlacementCase{"SmallImage", 10, 6, 640, 480, 0.0, {0, 0}}),
                         [](const auto& info) { return info.param.name; });

TEST(ShaderMatrixTest, WorldMatrixScalesTheUnitQuadAndMovesItToTheImageCentre)
{
    const ShaderMatrix expected{4, 0, 0, 1.5f, 0, 2, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(WorldMatrix(4, 2, ImageExtent(4, 2)), expected);
}

TEST(ShaderMatrixTest, ProjectionRowsAreTheTransposedOrthographicOffCentreProjection)
{
    const ShaderMatrix m = ProjectionMatrix({-400, -250, 400, 350});
    const ShaderMatrix expected{2.0f / 800, 0, 0, 0,
                                0, 2.0f / 600, 0, -100.0f / 600,
                                0, 0, 1.0f / 999.9f, -0.1f / 999.9f,
                                0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-7f) << "element " << i;
}

} // namespace
} // namespace imageview
