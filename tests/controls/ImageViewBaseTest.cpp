// The image view base on real controls: zoom, pan, drag, coordinates, what a frame shows and
// the logged failures. The marker control is the concrete control here; it draws the image with
// the simple program and adds nothing while it has no markers.

#include "controls/ImageViewMarker.h"
#include "graphics/Global.h"
#include "platform/gpu/com/FaultInjection.h"
#include "tests/controls/HostedControl.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::Background;
using testsupport::FramePixel;
using testsupport::MakeImage;
using Hosted = testsupport::HostedControl<CImageViewMarker>;

// Equals SIZE_MINIMIZED of the Win32 WM_SIZE message; the 0u in the size test below is
// SIZE_RESTORED.
constexpr UINT SizeMinimized = 1;

// Holds a use of the shared objects, so a fault aimed at the control is not taken by their
// creation.
class ImageViewBaseTest : public testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown() still runs.
    void SetUp() override { ASSERT_TRUE(CGlobal::Initialise()); }
    void TearDown() override
    {
        // A fault that a test armed but never reached would otherwise strike in a later test.
        gpu::ClearFaults();
        CGlobal::Uninitialise();
    }
};

// The fit zoom is the smaller of 800 / 1000 = 0.8 and 600 / 500 = 1.2. At 0.8 the client covers
// 1000 x 750 world units, so the whole image is visible and there is no room to pan. Pixel centres
// lie on whole numbers, which puts the image centre at (999 / 2, 499 / 2) = (499.5, 249.5).
TEST_F(ImageViewBaseTest, WideImageFitsCentredAndPanRequestsBecomeTheCentre)
{
    Hosted host(800, 600);
    ASSERT_TRUE(host.control.LoadImageMat(MakeImage(1000, 500)));
    EXPECT_DOUBLE_EQ(host.control.GetMinZoom(), 0.8);
    EXPECT_DOUBLE_EQ(host.control.GetZoom(), 0.8);
    // One request at the origin, one far outside on both axes and one already at the centre: each
    // must end at the same pan.
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {900.0f, -300.0f}, {499.5f, 249.5f}}) {
        host.control.SetPanOffsetFade(x, y);
        EXPECT_FLOAT_EQ(host.control.GetPanX(), 499.5f);
        EXPECT_FLOAT_EQ(host.control.GetPanY(), 249.5f);
    }
}

struct ZoomCase {
    const char* name;
    friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
    double requested;
    double expected;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ImageViewZoomTest : public ImageViewBaseTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ImageViewZoomTest, BecomesAtLeastTheFitZoom)
{
    Hosted host(800, 600);
    ASSERT_TRUE(host.control.LoadImageMat(MakeImage(1000, 500)));
    host.control.SetZoom(GetParam().requested, true);
    EXPECT_DOUBLE_EQ(host.control.GetZoom(), GetParam().expected);
}

// The fit zoom of 0.8 is the lower limit, and 1000 still passes unchanged at the upper end. NaN
// needs its own row because every ordered comparison with it is false, so a plain "less than the
// fit zoom" check would let it through.
INSTANTIATE_TEST_SUITE_P(Requests, ImageViewZoomTest,
                         testing::Values(ZoomCase{"BelowFit", 0.5, 0.8}, ZoomCase{"Negative", -3.0, 0.8},
                                         ZoomCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0.8},
                                         ZoomCase{"AboveFit", 2.5, 2.5}, ZoomCase{"VeryLarge", 1000.0, 1000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageViewBaseTest, DragMovesImageWithMouseStopsAtLimitsAndMovesBackAtOnce)
{
    // 200 x 100 at zoom 2 in 80 x 60: 40 x 30 world units visible, pan x limited to 20 .. 179.
    Hosted host(80, 60);
    CImageViewMarker& control = host.control;
    ASSERT_TRUE(control.LoadImageMat(MakeImage(200, 100)));
    control.SetZoom(2.0, true);
    ASSERT_FLOAT_EQ(control.GetPanX(), 99.5f);
    ASSERT_FLOAT_EQ(control.GetPanY(), 49.5f);

    // The press sets the point that the first move is measured from; 10 client pixels at zoom 2
    // are 5 world units. Dragging right shows more of the left side, so pan x falls from 99.5 to
    // 94.5.
    testsupport::Press(control, {40, 30});
    testsupport::Move(control, {50, 30});
    EXPECT_FLOAT_EQ(control.GetPanX(), 94.5f);
    // Pan y has the opposite sign: moving down by 10 pixels raises it by 5, from 49.5 to 54.5.
    testsupport::Move(control, {50, 40});
    EXPECT_FLOAT_EQ(control.GetPanY(), 54.5f);
    // 350 pixels would take pan x to 94.5 - 175 = -80.5, so it stops at the limit of 20.
    testsupport::Move(control, {400, 40});
    EXPECT_FLOAT_EQ(control.GetPanX(), 20.0f);
    // Each move counts from the previous mouse position, not from the press. Two pixels back give
    // one unit at once; measured from the press, the mouse would still be 358 pixels to the right
    // and the pan would stay stuck at 20.
    testsupport::Move(control, {398, 40});
    EXPECT_FLOAT_EQ(control.GetPanX(), 21.0f);
    testsupport::Release(control, {398, 40});
    // Without giving up the capture, the control would go on receiving the mouse after the drag.
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);
    // The drag has ended, so a move with no button held leaves the pan alone.
    testsupport::Move(control, {300, 40}, Qt::NoButton);
    EXPECT_FLOAT_EQ(control.GetPanX(), 21.0f);
}

struct ClientPointCase {
    const char* name;
    friend void PrintTo(const ClientPointCase& c, std::ostream* os) { *os << c.name; }
    bool withImage;
    int x, y;
    // Expected even where onImage is false: the coordinates are written for points beside the
    // image too.
    float imageX, imageY;
    bool onImage;
};

class ImageViewClientToImageTest : public ImageViewBaseTest, public testing::WithParamInterface<ClientPointCase> {};

TEST_P(ImageViewClientToImageTest, MapsClientPixelsToImagePixels)
{
    // A 4 x 4 image fills an 8 x 8 client at zoom 2: client (1, 1) is the centre of pixel (0, 0).
    Hosted host(8, 8);
    if (GetParam().withImage) {
        ASSERT_TRUE(host.control.LoadImageMat(MakeImage(4, 4)));
    }
    // With the image loaded the mapping is client / 2 - 0.5. Client 4 gives 1.5, client 7 gives 3
    // and client 0 gives -0.5, half a pixel outside the first pixel centre.
    float imageX = 0.0f;
    float imageY = 0.0f;
    EXPECT_EQ(host.control.ClientToImage(GetParam().x, GetParam().y, &imageX, &imageY), GetParam().onImage);
    EXPECT_FLOAT_EQ(imageX, GetParam().imageX);
    EXPECT_FLOAT_EQ(imageY, GetParam().imageY);
}

// The rim rows have one coordinate at -0.5, which already counts as off the image although the
// client point touches its border. Without an image the client point comes back unchanged and the
// result is false.
INSTANTIATE_TEST_SUITE_P(
    Points, ImageViewClientToImageTest,
    testing::Values(ClientPointCase{"TopLeftPixelCentre", true, 1, 1, 0.0f, 0.0f, true},
                    ClientPointCase{"BottomRightPixelCentre", true, 7, 7, 3.0f, 3.0f, true},
                    ClientPointCase{"BetweenPixelCentres", true, 4, 2, 1.5f, 0.5f, true},
                    ClientPointCase{"OuterRimCorner", true, 0, 0, -0.5f, -0.5f, false},
                    ClientPointCase{"OuterRimLeft", true, 0, 3, -0.5f, 1.0f, false},
                    ClientPointCase{"NoImageGivesClientPoint", false, 5, 6, 5.0f, 6.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset follows from the pan: the first client pixel centre lies 3.5 left of the middle of an
// 8-pixel client, so pan x 5.5 shows column 5.5 - 3.5 = 2 there. For the rows it is 3.5 - 2.5 = 1.
struct ShownPixelsCase {
    const char* name;
    friend void PrintTo(const ShownPixelsCase& c, std::ostream* os) { *os << c.name; }
    float panX, panY;
    int columnOffset, rowOffset; // client pixel (x, y) shows image pixel (x + columnOffset, y + rowOffset)
};

class ImageViewShownPixelsTest : public ImageViewBaseTest, public testing::WithParamInterface<ShownPixelsCase> {};

TEST_P(ImageViewShownPixelsTest, FrameShowsTheImagePixelsWhereThePanPutsThem)
{
    // Zoom 1 with half-integer pans puts every client pixel centre on an image pixel centre.
    const cv::Mat image = MakeImage(12, 8);
    Hosted host(8, 6);
    ASSERT_TRUE(host.control.LoadImageMat(image));
    // The zoom has to come before the pan. At the fit zoom of 8 / 12 the full width is visible and
    // pan x would be held at the centre; at zoom 1 there is room to move sideways.
    host.control.SetZoom(1.0, false);
    host.control.SetPanOffsetFade(GetParam().panX, GetParam().panY);
    // Fatal, because the loops below read pixels up to (7, 5).
    ASSERT_EQ(host.control.PresentedFrame().size(), QSize(8, 6));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const cv::Vec3b expected = image.at<cv::Vec3b>(y + GetParam().rowOffset, x + GetParam().columnOffset);
            // Fatal as well, so a shifted frame reports its first wrong pixel and not up to 48 of
            // them.
            ASSERT_EQ(FramePixel(host.control, x, y), expected) << "client pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pans, ImageViewShownPixelsTest,
                         testing::Values(ShownPixelsCase{"Centred", 5.5f, 3.5f, 2, 1},
                                         ShownPixelsCase{"Left", 4.5f, 3.5f, 1, 1},
                                         ShownPixelsCase{"Right", 6.5f, 3.5f, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageViewBaseTest, BackgroundFillsTheMarginsAndTheWholeFrameWithoutImage)
{
    // 4 x 2 at the fit zoom 2 in 8 x 6: image rows 1 to 4, one margin row above and below.
    Hosted host(8, 6);
    // The 4 x 2 image becomes 8 x 4 client pixels, which leaves 6 - 4 = 2 rows for the margins.
    // The check that the image differs from the background needs a test image without the
    // background colour in it.
    ASSERT_TRUE(host.control.LoadImageMat(MakeImage(4, 2)));
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(FramePixel(host.control, x, 0), Background);
        EXPECT_EQ(FramePixel(host.control, x, 5), Background);
        for (int y = 1; y < 5; ++y)
            EXPECT_NE(FramePixel(host.control, x, y), Background);
    }
    host.control.ClearImage();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(FramePixel(host.control, x, y), Background);
    }
}

TEST_F(ImageViewBaseTest, MinimisedOrEmptySizeKeepsTheBuffers)
{
    Hosted host(80, 60);
    ASSERT_TRUE(host.control.LoadImageMat(MakeImage(40, 30)));
    // A minimised window reports 0 x 0; the other two rows have just one side at zero, which is as
    // useless for a buffer.
    for (const auto& [type, width, height] : {std::tuple{SizeMinimized, 0, 0}, {0u, 0, 60}, {0u, 80, 0}}) {
        // Called directly, so the hosting window keeps its own size. The control takes over the
        // reported client size, yet the frame it presents afterwards stays at the old 80 x 60.
        host.control.OnSize(type, width, height);
        EXPECT_EQ(host.control.GetClientWidth(), width);
        EXPECT_EQ(host.control.GetClientHeight(), height);
        host.control.DrawScene();
        EXPECT_EQ(host.control.PresentedFrame().size(), QSize(80, 60));
    }
    // A usable size makes the buffers follow again, and the fit zoom is recomputed: 40 / 40 and 30
    // / 30 give 1, down from 2.
    host.Resize(40, 30);
    EXPECT_EQ(host.control.PresentedFrame().size(), QSize(40, 30));
    EXPECT_DOUBLE_EQ(host.control.GetMinZoom(), 1.0);
}

TEST_F(ImageViewBaseTest, WithoutSwapChainZoomIsKeptAndPanIsNot)
{
    CImageViewMarker control; // no window: no swap chain
    LogCapture log;
    // The zoom is stored although the logged line says that nothing is done; the pan stays at
    // zero.
    control.SetZoom(2.0, false);
    control.SetPanOffsetFade(3.0f, 4.0f);
    EXPECT_DOUBLE_EQ(control.GetZoom(), 2.0);
    EXPECT_FLOAT_EQ(control.GetPanX(), 0.0f);
    // The full list is compared, so each call must log exactly one line, in call order.
    EXPECT_EQ(log.Entries(),
              (std::vector<LogCapture::Entry>{
                  {LogInformation, "CImageViewBase::SetZoom() - D3D swap chain is NULL - doing nothing"},
                  {LogInformation, "CImageViewBase::SetPanOffsetFade() - D3D swap chain is NULL - doing nothing"}}));
}

// Listed in the order in which the failure test goes through them.
enum class Step { Create, Size, Load, Draw };

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    const char* operation; // the platform call made to fail with E_FAIL
    // The fault is armed right before this step, so the step must be one that makes the platform
    // call.
    Step step;
    const char* line;      // the logged error, followed by the code and its text
};

class ImageViewFailureLogTest : public ImageViewBaseTest, public testing::WithParamInterface<FailureCase> {};

// All steps run whatever fails, so a failure in an early step also checks that the later ones cope
// with a control that is only partly set up.
TEST_P(ImageViewFailureLogTest, LogsTheFailureAndGoesOn)
{
    const FailureCase& failure = GetParam();
    LogCapture log;
    std::unique_ptr<Hosted> host;
    // Arming so late leaves uses of the same platform call in earlier steps untouched.
    auto injectAt = [&](Step step) {
        if (failure.step == step)
            gpu::InjectFault(failure.operation, E_FAIL);
    };
    injectAt(Step::Create);
    // Built here and not at the declaration, because a Create fault has to be armed before the
    // constructor runs.
    host = std::make_unique<Hosted>(16, 16);
    injectAt(Step::Size);
    // The height differs from the 16 x 16 of the creation, so this is a real change of size.
    host->Resize(16, 12);
    injectAt(Step::Load);
    host->control.LoadImageMat(MakeImage(8, 6));
    injectAt(Step::Draw);
    host->control.DrawScene();

    // 0x80004005 is the value of E_FAIL, the code that was injected.
    const std::string expected = std::string(failure.line) + " - (0x80004005) : ";
    bool found = false;
    // rfind() from position 0 tests for a prefix. The system's text for the code follows the colon
    // and is left out of the comparison.
    for (const LogCapture::Entry& entry : log.Entries())
        found = found || (entry.level == LogError && entry.line.rfind(expected, 0) == 0);
    EXPECT_TRUE(found) << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ImageViewFailureLogTest,
    testing::Values(
        FailureCase{"SwapChain", "IDXGIFactory::CreateSwapChain", Step::Create,
                    "CImageViewBase::CheckDirectX() - failed to create swap chain"},
        FailureCase{"ConstantBuffer", "ID3D11Device::CreateBuffer", Step::Create,
                    "CImageViewBase::CheckDirectX() - failed to create constant buffer (per object)"},
        FailureCase{"ResizeBuffers", "IDXGISwapChain::ResizeBuffers", Step::Size,
                    "CImageViewBase::OnSize() - call to ResizeBuffers() failed"},
        FailureCase{"RenderTargetView", "ID3D11Device::CreateRenderTargetView", Step::Size,
                    "CImageViewBase::OnSize() - call to CreateRenderTargetView() failed"},
        FailureCase{"SurfaceTarget", "ID2D1Factory::CreateDxgiSurfaceRenderTarget", Step::Size,
                    "CImageViewBase::OnSize() - call to CreateDxgiSurfaceRenderTarget() failed"},
        FailureCase{"Texture", "ID3D11Device::CreateTexture2D", Step::Load,
                    "CImageViewBase::LoadImageData() - call to CreateTexture2D() failed"},
        FailureCase{"ShaderResourceView", "ID3D11Device::CreateShaderResourceView", Step::Load,
                    "CImageViewBase::LoadImageData() - call to CreateShaderResourceView() failed"},
        FailureCase{"Present", "IDXGISwapChain::Present", Step::Draw,
                    "CImageViewBase::DrawScene() - call to Present() failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageViewBaseTest, FailedImageLoadShowsOnlyTheBackground)
{
    Hosted host(8, 6);
    LogCapture log;
    gpu::InjectFault("IWICImagingFactory::CreateBitmap", E_FAIL);
    EXPECT_FALSE(host.control.LoadImageMat(MakeImage(4, 2)));
    const std::vector<std::string> lines = log.Lines();
    // Matched as a whole line, since this message carries no error code.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "CImageViewBase::LoadImageData() - call to DecodeRGBAFromOpenCV() failed"),
              lines.end());
    // Had the load worked, the image would cover client rows 1 to 4 and so this pixel.
    EXPECT_EQ(FramePixel(host.control, 4, 3), Background);
}

// The fault is used up by the attempt during construction, so the attempt at the next draw
// succeeds.
TEST_F(ImageViewBaseTest, MissingSwapChainIsRetriedAtTheNextDraw)
{
    LogCapture log;
    gpu::InjectFault("IDXGIFactory::CreateSwapChain", E_FAIL);
    Hosted host(8, 6);
    ASSERT_TRUE(host.control.PresentedFrame().isNull());
    // Drops the lines of the failed creation, so that the first line below comes from the draw.
    log.Clear();
    host.control.DrawScene();
    EXPECT_EQ(log.Lines().front(), "CImageViewBase::DrawScene() - performing lazy initialisation of DirectX");
    EXPECT_EQ(host.control.PresentedFrame().size(), QSize(8, 6));
}

} // namespace
