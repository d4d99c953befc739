#include "controls/ViewTransform.h"

#include "controls/ViewGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace imageview {
namespace {

constexpr float PixelTolerance = 1e-3f;

// A zoom step as the control takes it when it has a device: record, apply, pan within the new limits.
void ZoomTo(ViewTransform& view, double requested)
{
    view.SetZoom(requested);
    view.ApplyZoom();
    view.SetPan(view.Pan());
}

// A width x height image placed in a client area and fitted, as a control shows a loaded image.
ViewTransform FittedView(std::uint32_t imageWidth, std::uint32_t imageHeight, int clientWidth, int clientHeight)
{
    ViewTransform view;
    view.SetClientSize(clientWidth, clientHeight);
    view.PlaceImage(imageWidth, imageHeight);
    view.SetFitZoomAsMinimum();
    ZoomTo(view, view.MinZoom());
    return view;
}

// One mouse-move step of a pan drag, as the control runs it.
void DragTo(ViewTransform& view, int x, int y)
{
    view.SetPan(view.DraggedPan(x, y));
    view.ContinueDragFrom(x, y);
}

TEST(ViewTransformTest, ImageSmallerThanClientIsCentredWhateverThePanRequest)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.8);
    for (const WorldPoint request : {WorldPoint{0, 0}, WorldPoint{1e6f, -1e6f}, WorldPoint{10, 20}}) {
        view.SetPan(request);
        EXPECT_FLOAT_EQ(view.Pan().x, 499.5f);
        EXPECT_FLOAT_EQ(view.Pan().y, 249.5f);
    }
}

// The client size changes as a control's OnSize adopts it.
void Resize(ViewTransform& view, int clientWidth, int clientHeight)
{
    view.SetClientSize(clientWidth, clientHeight);
    view.SetFitZoomAsMinimum();
    ZoomTo(view, view.Zoom());
}

TEST(ViewTransformTest, FittedViewStaysFittedWhenTheClientShrinksOrGrows)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    for (const auto& [width, height] : {std::pair{400, 600}, std::pair{1600, 1000}, std::pair{1000, 125}}) {
        Resize(view, width, height);
        EXPECT_TRUE(view.IsFitted()) << width << " x " << height;
        EXPECT_DOUBLE_EQ(view.Zoom(), view.FitZoom()) << width << " x " << height;
        EXPECT_FLOAT_EQ(view.Pan().x, 499.5f) << width << " x " << height;
        EXPECT_FLOAT_EQ(view.Pan().y, 249.5f) << width << " x " << height;
    }
}

TEST(ViewTransformTest, ZoomedInViewKeepsItsZoomWhenTheClientChanges)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    ZoomTo(view, 2.0);
    Resize(view, 400, 300);
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
    EXPECT_FALSE(view.IsFitted());
    // Until the client grows so far that the zoom no longer shows the whole image's fit.
    Resize(view, 4000, 3000);
    EXPECT_DOUBLE_EQ(view.Zoom(), view.FitZoom());
}

TEST(ViewTransformTest, PanStopsWhenAVisibleEdgeReachesTheOutermostPixelCentre)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    ZoomTo(view, 2.0);
    view.SetPan({-1e6f, 1e6f});
    EXPECT_FLOAT_EQ(view.VisibleRect().left, view.ImageRect().left);
    EXPECT_FLOAT_EQ(view.VisibleRect().top, view.ImageRect().top);
    view.SetPan({1e6f, -1e6f});
    EXPECT_FLOAT_EQ(view.VisibleRect().right, view.ImageRect().right);
    EXPECT_FLOAT_EQ(view.VisibleRect().bottom, view.ImageRect().bottom);
    view.SetPan({500.0f, 250.0f});
    EXPECT_FLOAT_EQ(view.Pan().x, 500.0f);
    EXPECT_FLOAT_EQ(view.Pan().y, 250.0f);
}

// At zoom 10 a 10 x 10 image is 100 client pixels high, more than the 95 of the client area, yet the
// 9.5 world units shown exceed the 9 between the outermost pixel centres: both edges overshoot, and
// the left and top limits, tested first, win.
TEST(ViewTransformTest, WhenBothEdgesOvershootTheTopLeftPixelCentreStaysInTheCorner)
{
    ViewTransform view = FittedView(10, 10, 95, 95);
    ZoomTo(view, 10.0);
    view.SetPan({4.5f, 4.5f});
    EXPECT_FLOAT_EQ(view.VisibleRect().left, view.ImageRect().left);
    EXPECT_FLOAT_EQ(view.VisibleRect().top, view.ImageRect().top);
    const ImagePoint topLeft = view.ClientToImage(0, 0);
    EXPECT_NEAR(topLeft.x, 0.0f, PixelTolerance);
    EXPECT_NEAR(topLeft.y, 0.0f, PixelTolerance);
}

TEST(ViewTransformTest, DragMovesThePanByTheDistanceInImagePixels)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    ZoomTo(view, 2.0);
    view.SetPan({500.0f, 250.0f});
    view.BeginDrag(0, 0);
    DragTo(view, 10, 0);
    EXPECT_FLOAT_EQ(view.Pan().x, 495.0f);
    DragTo(view, 10, 10);
    EXPECT_FLOAT_EQ(view.Pan().y, 255.0f);
    EXPECT_TRUE(view.IsDragging());
    view.EndDrag();
    EXPECT_FALSE(view.IsDragging());
}

TEST(ViewTransformTest, DragBackFromALimitMovesTheImageAtOnce)
{
    ViewTransform view = FittedView(1000, 500, 800, 600);
    ZoomTo(view, 2.0);
    view.SetPan({500.0f, 250.0f});
    view.BeginDrag(0, 0);
    DragTo(view, 5000, 0); // far beyond the left limit
    const float limit = view.Pan().x;
    EXPECT_FLOAT_EQ(view.VisibleRect().left, view.ImageRect().left);
    DragTo(view, 5010, 0);
    EXPECT_FLOAT_EQ(view.Pan().x, limit);
    DragTo(view, 5000, 0);
    EXPECT_FLOAT_EQ(view.Pan().x, limit + 5.0f);
}

// A zoom is about the view centre: the world point there stays unless the new limits move it.
struct CentreZoomCase {
    std::string name;
    double requested;
    WorldPoint pan; // before the zoom, at zoom 4
    WorldPoint expected;
};

void PrintTo(const CentreZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class CentreZoomTest : public testing::TestWithParam<CentreZoomCase> {};

TEST_P(CentreZoomTest, KeepsTheViewCentreWithinTheLimits)
{
    const CentreZoomCase& c = GetParam();
    ViewTransform view = FittedView(1000, 500, 800, 600);
    ZoomTo(view, 4.0);
    view.SetPan(c.pan);
    ZoomTo(view, c.requested);
    EXPECT_FLOAT_EQ(view.Pan().x, c.expected.x);
    EXPECT_FLOAT_EQ(view.Pan().y, c.expected.y);
    // The mapping follows the zoom: the client centre shows the pan's world point.
    const ImagePoint centre = view.ClientToImage(400, 300);
    EXPECT_NEAR(centre.x, c.expected.x - view.ImageRect().left, PixelTolerance);
    EXPECT_NEAR(centre.y, view.ImageRect().top - c.expected.y, PixelTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, CentreZoomTest,
    testing::Values(CentreZoomCase{"WheelIn", WheelZoom(4.0, 120), {300, 200}, {300, 200}},
                    CentreZoomCase{"WheelOut", WheelZoom(4.0, -120), {300, 200}, {300, 200}},
                    // At zoom 2 half the client width is 200 world units: the left edge stops the pan.
                    CentreZoomCase{"OutToTheLeftLimit", 2.0, {60, 200}, {200, 200}},
                    CentreZoomCase{"OutBelowTheFitCentres", 0.1, {300, 200}, {499.5f, 249.5f}}),
    [](const auto& info) { return info.param.name; });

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
    ViewTransform view = FittedView(4, 4, side, side);
    ZoomTo(view, c.zoom);
    const ImagePoint point = view.ClientToImage(c.clientX, c.clientY);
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
    ViewTransform MakeView() const
    {
        const PlacementCase& c = GetParam();
        ViewTransform view = FittedView(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight);
        ZoomTo(view, c.zoom);
        view.SetPan(c.pan);
        return view;
    }
};

TEST_P(ViewRoundTripTest, ClientToImageToClient)
{
    const ViewTransform view = MakeView();
    for (const int x : {0, 1, 17, view.ClientWidth() / 2, view.ClientWidth() - 1}) {
        for (const int y : {0, 3, view.ClientHeight() / 2, view.ClientHeight() - 1}) {
            const ImagePoint image = view.ClientToImage(x, y);
            const ClientPoint client = view.ImageToClient(image.x, image.y);
            EXPECT_NEAR(client.x, x, PixelTolerance);
            EXPECT_NEAR(client.y, y, PixelTolerance);
        }
    }
}

TEST_P(ViewRoundTripTest, ImageToClientToImage)
{
    const ViewTransform view = MakeView();
    const float right = view.ImageRect().right;
    const float bottom = view.ImageRect().top;
    for (const float x : {0.0f, 0.5f, right / 3.0f, right}) {
        for (const float y : {0.0f, 2.75f, bottom / 2.0f, bottom}) {
            const ClientPoint client = view.ImageToClient(x, y);
            const ImagePoint image = view.ClientToImage(client.x, client.y);
            EXPECT_NEAR(image.x, x, PixelTolerance);
            EXPECT_NEAR(image.y, y, PixelTolerance);
        }
    }
}

// The shader maps a unit-quad corner through mWorld, the pan and mProjection to clip space; the
// viewport then takes it to client pixels. It must land where ImageToClient puts that image corner.
TEST_P(ViewRoundTripTest, ShaderMatricesDrawTheImageWhereImageToClientPutsIt)
{
    const ViewTransform view = MakeView();
    const ShaderMatrix world = view.WorldMatrix();
    const ShaderMatrix projection = view.ProjectionMatrix();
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
    const float right = view.ImageRect().right + 0.5f;
    const float bottom = view.ImageRect().top + 0.5f;
    for (const Corner corner : {Corner{-0.5f, 0.5f, -0.5f, -0.5f}, Corner{0.5f, -0.5f, right, bottom},
                                Corner{0.5f, 0.5f, right, -0.5f}}) {
        std::array<float, 4> position = apply(world, {corner.quadX, corner.quadY, 0.5f, 1.0f});
        position[0] -= view.Pan().x;
        position[1] -= view.Pan().y;
        const std::array<float, 4> clip = apply(projection, position);
        const float clientX = (clip[0] / clip[3] + 1.0f) * 0.5f * view.ClientWidth();
        const float clientY = (1.0f - clip[1] / clip[3]) * 0.5f * view.ClientHeight();
        const ClientPoint expected = view.ImageToClient(corner.imageX, corner.imageY);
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

} // namespace
} // namespace imageview
