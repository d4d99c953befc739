// The swap chain on a control's window: buffer size, resizing and presenting.

#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/com/FaultInjection.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// A window that keeps what it was given to show.
class RecordingWindow : public QWidget, public base::PresentSurface {
public:
    // SizeZeroTakesTheClientSize expects a swap chain created with no size of its own to get the
    // value reported here.
    QSize ClientSize() const override { return size(); }
    // QImage shares its pixels implicitly, so keeping the frame copies no pixel data. That is why
    // the tests below write to the buffer after Present and look at the kept frame again.
    void ShowPresentedFrame(const QImage& frame) override
    {
        frames.push_back(frame);
        update();
    }

    // Oldest first, one entry per call, so the size tells how many frames reached the window.
    std::vector<QImage> frames;
};

class SwapChainTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the device
    // and the factory without checking them again.
    void SetUp() override
    {
        // The size has to be set before a swap chain is made, because Description reads it from
        // the window at the time of the call.
        window.resize(6, 4);
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, &context),
                  S_OK);
        // The factory is reached from the device by way of its adapter: DXGI wants a swap chain
        // created by the same factory that the device came from.
        gpu::ComPtr<IDXGIDevice> dxgiDevice;
        gpu::ComPtr<IDXGIAdapter> adapter;
        ASSERT_EQ(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice)), S_OK);
        ASSERT_EQ(dxgiDevice->GetParent(IID_PPV_ARGS(&adapter)), S_OK);
        ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(&factory)), S_OK);
    }

    // Injected faults are not tied to an object of the fixture, so one left behind could hit the
    // next test.
    void TearDown() override { gpu::ClearFaults(); }

    // Describes a single-buffer windowed chain of the fixture window's current size, also when
    // `output` is another widget. Tests change fields of the result to get their special cases.
    DXGI_SWAP_CHAIN_DESC Description(HWND output)
    {
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc = {UINT(window.width()), UINT(window.height()), {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM,
                           DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED, DXGI_MODE_SCALING_UNSPECIFIED};
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = output;
        desc.Windowed = TRUE;
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        return desc;
    }

    void MakeSwapChain()
    {
        DXGI_SWAP_CHAIN_DESC desc = Description(&window);
        ASSERT_EQ(factory->CreateSwapChain(device.Get(), &desc, &swapChain), S_OK);
    }

    // Clears the buffer to `colour` through a render target view, as a frame begins.
    void ClearBuffer(const float (&colour)[4])
    {
        // Buffer and view are locals, so both references are gone on return. A caller can clear
        // and then resize without holding anything that would make ResizeBuffers refuse.
        gpu::ComPtr<ID3D11Texture2D> buffer;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
        gpu::ComPtr<ID3D11RenderTargetView> view;
        ASSERT_EQ(device->CreateRenderTargetView(buffer.Get(), nullptr, &view), S_OK);
        context->ClearRenderTargetView(view.Get(), colour);
    }

    // Fetches the buffer anew on each call, so after a resize it describes the new one. Its
    // reference ends on return and does not block a later resize.
    D3D11_TEXTURE2D_DESC BufferDesc()
    {
        gpu::ComPtr<ID3D11Texture2D> buffer;
        EXPECT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        buffer->GetDesc(&desc);
        return desc;
    }

    // Members are destroyed in reverse order: the swap chain is released first and the window it
    // presents to goes last. Keep the window above the COM pointers.
    RecordingWindow window;
    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<ID3D11DeviceContext> context;
    gpu::ComPtr<IDXGIFactory> factory;
    gpu::ComPtr<IDXGISwapChain> swapChain;
};

TEST_F(SwapChainTest, PresentHandsTheDrawnBufferToTheWindow)
{
    MakeSwapChain();
    ClearBuffer({1.0f, 0.5f, 0.0f, 1.0f});

    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    ASSERT_EQ(window.frames.size(), 1u);
    const QImage& frame = window.frames[0];
    EXPECT_EQ(frame.size(), QSize(6, 4));
    // A channel of 0.5 is 127.5 of 255 and is expected rounded up to 128. Pixel (5, 3) is the last
    // one of the 6 by 4 buffer, so the clear has to reach the far corner.
    EXPECT_EQ(frame.pixelColor(5, 3), QColor(255, 128, 0));

    // The window keeps its frame while the buffer is drawn anew.
    ClearBuffer({0, 0, 0, 1});
    // `frame` refers into the vector. It stays valid because no Present comes in between that
    // could make the vector grow.
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(255, 128, 0));
}

// The window's frame shares the buffer's pixels: a write to part of the buffer after Present
// leaves the frame as it was and keeps the rest of the buffer.
TEST_F(SwapChainTest, PartialWriteAfterPresentKeepsTheFrameAndTheRestOfTheBuffer)
{
    MakeSwapChain();
    ClearBuffer({1.0f, 0.5f, 0.0f, 1.0f});
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);

    gpu::ComPtr<IDXGISurface> surface;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)), S_OK);
    DXGI_MAPPED_RECT mapped{};
    ASSERT_EQ(surface->Map(&mapped, DXGI_MAP_READ | DXGI_MAP_WRITE), S_OK);
    // The first byte is the red channel of pixel (0, 0) in the R8G8B8A8 layout, so that pixel goes
    // from (255, 128, 0) to (77, 128, 0) and no other byte changes.
    mapped.pBits[0] = 77;
    surface->Unmap();
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);

    ASSERT_EQ(window.frames.size(), 2u);
    EXPECT_EQ(window.frames[0].pixelColor(0, 0), QColor(255, 128, 0));
    EXPECT_EQ(window.frames[1].pixelColor(0, 0), QColor(77, 128, 0));
    EXPECT_EQ(window.frames[1].pixelColor(5, 3), QColor(255, 128, 0));
}

TEST_F(SwapChainTest, ResizeNeedsTheBufferReleasedButNotUnbound)
{
    MakeSwapChain();
    gpu::ComPtr<ID3D11Texture2D> buffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
    gpu::ComPtr<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(buffer.Get(), nullptr, &view), S_OK);
    ID3D11RenderTargetView* views[] = {view.Get()};
    // The binding is left in place to the end of the test: the second resize has to succeed
    // although the context still has the view as its render target.
    context->OMSetRenderTargets(1, views, nullptr);

    // Refused while the test itself still holds the view and the buffer.
    EXPECT_EQ(swapChain->ResizeBuffers(1, 10, 7, DXGI_FORMAT_R8G8B8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    view.Reset();
    buffer.Reset();
    ASSERT_EQ(swapChain->ResizeBuffers(1, 10, 7, DXGI_FORMAT_R8G8B8A8_UNORM, 0), S_OK);
    EXPECT_EQ(BufferDesc().Width, 10u);
    EXPECT_EQ(BufferDesc().Height, 7u);
}

TEST_F(SwapChainTest, OverlayDrawnOnTheBufferBeforePresentIsInTheFrame)
{
    // The window must grow before MakeSwapChain, which takes the buffer size from it. The ellipse
    // below reaches from 6 to 14 on both axes and would not fit into 6 by 4.
    window.resize(20, 20);
    MakeSwapChain();
    gpu::ComPtr<ID3D11Texture2D> buffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
    gpu::ComPtr<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(buffer.Get(), nullptr, &view), S_OK);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    context->ClearRenderTargetView(view.Get(), grey);

    gpu::ComPtr<IDXGISurface> surface;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)), S_OK);
    gpu::ComPtr<ID2D1Factory> d2dFactory;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &d2dFactory), S_OK);
    gpu::ComPtr<ID2D1RenderTarget> overlay;
    // At 96 dpi one Direct2D unit is one pixel, so the ellipse's coordinates can be read as buffer
    // pixels.
    const auto properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96, 96);
    ASSERT_EQ(d2dFactory->CreateDxgiSurfaceRenderTarget(surface.Get(), properties, &overlay), S_OK);
    gpu::ComPtr<ID2D1SolidColorBrush> green;
    ASSERT_EQ(overlay->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), &green), S_OK);
    overlay->BeginDraw();
    overlay->FillEllipse(D2D1::Ellipse(D2D1::Point2F(10, 10), 4, 4), green.Get());
    // Direct2D may hold back drawing until EndDraw, which also returns errors of the calls before
    // it. It has to come before Present for the ellipse to be in the frame.
    ASSERT_EQ(overlay->EndDraw(), S_OK);
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);

    const QImage& frame = window.frames.back();
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(0, 255, 0));
    // Outside the ellipse the grey clear remains: drawing through the overlay target adds to the
    // buffer and does not start from an empty one.
    EXPECT_EQ(frame.pixelColor(1, 1), QColor(128, 128, 128));

    // The overlay target holds the buffer: resizing waits until it is released.
    surface.Reset();
    buffer.Reset();
    view.Reset();
    EXPECT_EQ(swapChain->ResizeBuffers(1, 30, 30, DXGI_FORMAT_R8G8B8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    overlay.Reset();
    EXPECT_EQ(swapChain->ResizeBuffers(1, 30, 30, DXGI_FORMAT_R8G8B8A8_UNORM, 0), S_OK);
}

TEST_F(SwapChainTest, SizeZeroTakesTheClientSize)
{
    window.resize(9, 5);
    DXGI_SWAP_CHAIN_DESC desc = Description(&window);
    desc.BufferDesc.Width = desc.BufferDesc.Height = 0;
    ASSERT_EQ(factory->CreateSwapChain(device.Get(), &desc, &swapChain), S_OK);
    // The window was set to 9 by 5, unlike the 6 by 4 of SetUp, so the fixture's default size
    // cannot pass by accident.
    EXPECT_EQ(BufferDesc().Width, 9u);
    EXPECT_EQ(BufferDesc().Height, 5u);
}

TEST_F(SwapChainTest, BufferIsReachableAsSurfaceWithItsBytes)
{
    MakeSwapChain();
    gpu::ComPtr<IDXGISurface> surface;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)), S_OK);
    DXGI_SURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 6u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    DXGI_MAPPED_RECT mapped{};
    ASSERT_EQ(surface->Map(&mapped, DXGI_MAP_READ | DXGI_MAP_WRITE), S_OK);
    // Six pixels of four bytes make 24. The pitch may be larger, since rows can be padded, so code
    // walking the rows must step by Pitch and not by width.
    EXPECT_GE(mapped.Pitch, 24);
    mapped.pBits[0] = 77;
    surface->Unmap();
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(window.frames.back().pixelColor(0, 0).red(), 77);
}

TEST_F(SwapChainTest, WindowWithoutPresentSurfaceAndInjectedFailuresAreRefused)
{
    // A plain widget has no ShowPresentedFrame, so there is nothing to present to and creation is
    // refused.
    QWidget plain;
    DXGI_SWAP_CHAIN_DESC desc = Description(&plain);
    EXPECT_EQ(factory->CreateSwapChain(device.Get(), &desc, &swapChain), DXGI_ERROR_INVALID_CALL);
    EXPECT_FALSE(swapChain);

    MakeSwapChain();
    // Faults are named by interface and method, and the named call then returns the given code. No
    // frame may reach the window in that case.
    gpu::InjectFault("IDXGISwapChain::Present", DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_TRUE(window.frames.empty());
    gpu::InjectFault("IDXGISwapChain::ResizeBuffers", E_OUTOFMEMORY);
    EXPECT_EQ(swapChain->ResizeBuffers(1, 3, 3, DXGI_FORMAT_R8G8B8A8_UNORM, 0), E_OUTOFMEMORY);
    // GetBuffer still works after the failure and reports the old width of 6, not the requested 3.
    EXPECT_EQ(BufferDesc().Width, 6u) << "a failed resize keeps the buffer";
}

} // namespace
