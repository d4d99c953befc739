/*
 * Runs the Direct3D side of a child window: it creates a swap chain, draws one textured quad with
 * zoom and pan, lets an overlay draw on the same buffer, and presents. A new client size in OnSize
 * rebuilds the targets and passes zoom and pan back through viewTransform. Zoom and pan changes
 * meet in SetPanOffsetFade, which uploads, draws and reports them. Setup runs in the order swap
 * chain, constant buffers, OnSize; DrawScene starts it when the swap chain is missing. To show a
 * new image, primaryImage must be loaded before SetImageGeometry, and ShowImageFitted comes last.
 */
#include "controls/ImageViewBase.h"

#include "graphics/ComHelpers.h"
#include "platform/base/DebugOutput.h"
#include "platform/framework/Application.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/View.h"

#include <opencv2/core/mat.hpp>

using gpu::ComPtr;

namespace {

constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT ConstantBufferPerObjectBytes = 64;
constexpr UINT ConstantBufferOnResizeBytes = 64;
constexpr UINT ConstantBufferOnPanFadeBytes = 16;
constexpr UINT QuadIndexCount = 6;

void LogInfo(const char* message)
{
    CGlobal::LogMessage(message, LogInformation);
}

// UpdateSubresource without a box reads the buffer's full size, so `data` must supply that much:
// 64 bytes for a matrix, 16 for the four pan and fade floats.
void UploadConstants(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const void* data)
{
    // A buffer that could not be made is left out: its constants keep the device default.
    if (context && buffer)
        context->UpdateSubresource(buffer, 0, nullptr, data, 0, 0);
}

HRESULT CreateConstantBuffer(ID3D11Device* device, UINT bytes, ID3D11Buffer** buffer)
{
    // Default usage without CPU access suits buffers written through UpdateSubresource. Direct3D
    // 11 wants constant buffer sizes in multiples of 16 bytes.
    const D3D11_BUFFER_DESC desc{bytes, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    return device->CreateBuffer(&desc, nullptr, buffer);
}

} // namespace

// ---- ImageResources ---------------------------------------------------------------------

void ImageResources::Release()
{
    bitmap.Reset();
    texture.Reset();
    view.Reset();
}

// ---- Construction and destruction ---------------------------------------------------------

CImageViewBase::CImageViewBase()
{
    // The host view sizes the control and calls OnSize itself.
    SetReceivesSizeMessages(false);
}

CImageViewBase::~CImageViewBase()
{
    // Only a control that holds a use gives one back; a control whose window was never
    // made must not end the uses of the others.
    if (directXReady)
        CGlobal::Uninitialise();
}

void CImageViewBase::Serialize(fw::Archive&)
{
}

// ---- Creation and size ------------------------------------------------------------------

int CImageViewBase::OnCreate(const fw::CreateContext* context)
{
    if (fw::Window::OnCreate(context) == -1)
        return -1;
    // Straight to the debugger output, as the very first line of a control's life.
    OutputDebugStringA("CImageViewBase::OnCreate() - HWND is OK - initialising DirectX early\n");
    // A failure here does not fail the window's creation: DrawScene tries again as long as there
    // is no swap chain.
    CheckDirectX();
    return 0;
}

void CImageViewBase::CheckDirectX()
{
    if (swapChain)
        return;
    // The flag keeps it to one Initialise per control, matching the single Uninitialise in the
    // destructor. A retry after a failed swap chain does not take a second use.
    if (!directXReady) {
        directXReady = CGlobal::Initialise();
        if (!directXReady)
            return;
    }
    const QRect client = GetClientRect();
    // CreateSwapChain reads its buffer size from viewTransform, so the client size has to be
    // stored first.
    viewTransform.SetClientSize(client.width(), client.height());
    if (!CreateSwapChain() || !CreateConstantBuffers())
        return;
    // The swap chain alone gives nothing to draw into; OnSize makes the targets. It returns early
    // without a swap chain, so this call must come after the creation. Type 0 counts as not
    // minimised.
    OnSize(0, client.width(), client.height());
    LogInfo("CImageViewBase::CheckDirectX() - all DirectX objects created successfully");
}

bool CImageViewBase::CreateSwapChain()
{
    const ComPtr<ID3D11Device> device = Adopt(CGlobal::GetD3DDevice());
    const ComPtr<IDXGIFactory> factory = Adopt(CGlobal::GetDXGIFactory());
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = UINT(viewTransform.ClientWidth());
    desc.BufferDesc.Height = UINT(viewTransform.ClientHeight());
    desc.BufferDesc.RefreshRate = {60, 1};
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    desc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = GetSafeHwnd();
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = 0;
    // Stands as the logged code when the device or the factory is missing and no call is made.
    HRESULT hr = E_POINTER;
    if (device && factory)
        hr = factory->CreateSwapChain(device.Get(), &desc, &swapChain);
    if (NotCreated(hr, swapChain.Get())) {
        LogFailure("CImageViewBase::CheckDirectX() - failed to create swap chain", hr);
        return false;
    }
    return true;
}

bool CImageViewBase::CreateConstantBuffers()
{
    const ComPtr<ID3D11Device> device = Adopt(CGlobal::GetD3DDevice());
    const struct {
        UINT bytes;
        ID3D11Buffer** buffer;
        const char* failure;
    } buffers[] = {
        {ConstantBufferPerObjectBytes, &perObjectBuffer,
         "CImageViewBase::CheckDirectX() - failed to create constant buffer (per object)"},
        {ConstantBufferOnResizeBytes, &resizeBuffer,
         "CImageViewBase::CheckDirectX() - failed to create constant buffer (change on resize)"},
        {ConstantBufferOnPanFadeBytes, &panFadeBuffer,
         "CImageViewBase::CheckDirectX() - failed to create constant buffer (change on pan)"},
    };
    // Stops at the first failure and keeps the buffers already made; DrawScene tests all three
    // before it draws the quad.
    for (const auto& buffer : buffers) {
        const HRESULT hr = device ? CreateConstantBuffer(device.Get(), buffer.bytes, buffer.buffer) : E_POINTER;
        if (NotCreated(hr, *buffer.buffer)) {
            LogFailure(buffer.failure, hr);
            return false;
        }
    }
    return true;
}

void CImageViewBase::OnSize(UINT type, int cx, int cy)
{
    fw::Window::OnSize(type, cx, cy);
    viewTransform.SetClientSize(cx, cy);
    // A minimised or empty window keeps the buffers of its last real size.
    if (!swapChain || type == SIZE_MINIMIZED || cx <= 0 || cy <= 0)
        return;
    // ResizeBuffers fails while references to the back buffer are held, so both targets are let go
    // first. If resizing then fails, renderTargetView stays null and DrawScene returns early until
    // a later OnSize succeeds.
    ReleaseBackBufferTargets();
    if (!ResizeBackBuffer(cx, cy))
        return;
    CreateRenderTargetView();
    if (renderTargetView) {
        viewport = D3D11_VIEWPORT{0.0f, 0.0f, FLOAT(cx), FLOAT(cy), 0.0f, 1.0f};
        CreateD2DRenderTarget();
    }
    // Runs even when no target could be made, so an override must test d2dRenderTarget before
    // using it.
    OnD2DRenderTargetCreated();
    // The fit zoom depends on the client size, so the minimum is renewed before the current zoom
    // is set again. A zoom that is now below the fit is raised to it; a larger one stays.
    viewTransform.SetFitZoomAsMinimum();
    SetZoom(viewTransform.Zoom(), false);
    SetPanOffsetFade(GetPanX(), GetPanY());
}

void CImageViewBase::ReleaseBackBufferTargets()
{
    renderTargetView.Reset();
    d2dRenderTarget.Reset();
    // d2dRenderTarget is already null when the hook runs, so an override can drop what it made
    // from the target but cannot draw with it.
    OnD2DRenderTargetReleased();
}

bool CImageViewBase::ResizeBackBuffer(int cx, int cy)
{
    const HRESULT hr = swapChain->ResizeBuffers(1, UINT(cx), UINT(cy), DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    if (FAILED(hr)) {
        LogFailure("CImageViewBase::OnSize() - call to ResizeBuffers() failed", hr);
        return false;
    }
    return true;
}

void CImageViewBase::CreateRenderTargetView()
{
    // This reference ends with the method; the view keeps the buffer alive by its own.
    ComPtr<ID3D11Texture2D> backBuffer;
    HRESULT hr = swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer));
    if (SUCCEEDED(hr) && backBuffer) {
        const ComPtr<ID3D11Device> device = Adopt(CGlobal::GetD3DDevice());
        hr = device ? device->CreateRenderTargetView(backBuffer.Get(), nullptr, &renderTargetView) : E_POINTER;
    }
    if (!renderTargetView)
        LogFailure("CImageViewBase::OnSize() - call to CreateRenderTargetView() failed", hr);
}

void CImageViewBase::CreateD2DRenderTarget()
{
    ComPtr<IDXGISurface> surface;
    // Asks for the same buffer 0 that the quad is drawn into, this time as a DXGI surface, so
    // overlay and image end up in one frame and are presented together.
    const HRESULT surfaceResult = swapChain->GetBuffer(0, IID_PPV_ARGS(&surface));
    if (NotCreated(surfaceResult, surface.Get())) {
        LogFailure("CImageViewBase::OnSize() - failed to get DXGI surface from swap chain", surfaceResult);
        return;
    }
    const ComPtr<ID2D1Factory> factory = Adopt(CGlobal::GetD2DFactory());
    if (!factory)
        return;
    FLOAT dpiX = 96.0f;
    FLOAT dpiY = 96.0f;
    // Direct2D measures in units of 1/96 inch: at 96 dpi a unit is one pixel, at 144 dpi it is 1.5
    // pixels.
    factory->GetDesktopDpi(&dpiX, &dpiY);
    const D2D1_RENDER_TARGET_PROPERTIES properties{
        D2D1_RENDER_TARGET_TYPE_DEFAULT, {DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
        dpiX, dpiY, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT};
    const HRESULT hr = factory->CreateDxgiSurfaceRenderTarget(surface.Get(), &properties, &d2dRenderTarget);
    if (NotCreated(hr, d2dRenderTarget.Get()))
        LogFailure("CImageViewBase::OnSize() - call to CreateDxgiSurfaceRenderTarget() failed", hr);
}

// ---- Zoom and pan -----------------------------------------------------------------------

double CImageViewBase::FitZoom() const
{
    return viewTransform.FitZoom();
}

void CImageViewBase::SetZoom(double newZoom, bool redraw)
{
    if (!UploadZoom(newZoom))
        return;
    // Passes the current pan through its limits again after the zoom change. This call draws a
    // frame itself, so the new zoom is shown even when `redraw` is false.
    SetPanOffsetFade(GetPanX(), GetPanY());
    if (redraw)
        DrawScene();
}

// Leaves the pan constants and the frame alone, so a caller follows it with SetPanOffsetFade.
bool CImageViewBase::UploadZoom(double newZoom)
{
    // The zoom reaches viewTransform even without a swap chain; just ApplyZoom and the upload are
    // skipped then.
    viewTransform.SetZoom(newZoom);
    if (!swapChain) {
        LogInfo("CImageViewBase::SetZoom() - D3D swap chain is NULL - doing nothing");
        return false;
    }
    viewTransform.ApplyZoom();
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    const imageview::ShaderMatrix projection = viewTransform.ProjectionMatrix();
    UploadConstants(context.Get(), resizeBuffer.Get(), projection.data());
    return true;
}

imageview::ViewPlace CImageViewBase::GetViewPlace() const
{
    // World rows grow upward: image row r is world y = h - 1 - r.
    const imageview::WorldPoint pan = viewTransform.Pan();
    // With height 480, a pan of y = 400 gives row 480 - 1 - 400 = 79. ShowViewPlace uses the same
    // formula to turn row 79 back into 400.
    return {pan.x, float(GetImageHeight()) - 1.0f - pan.y, viewTransform.Zoom()};
}

void CImageViewBase::ShowViewPlace(const imageview::ViewPlace& place)
{
    // UploadZoom instead of SetZoom: SetZoom would present a frame and call viewChanged with the
    // old pan before the new one is set.
    if (!UploadZoom(place.zoom))
        return;
    SetPanOffsetFade(place.x, float(GetImageHeight()) - 1.0f - place.y);
}

void CImageViewBase::SetPanOffsetFade(float x, float y)
{
    if (!swapChain) {
        LogInfo("CImageViewBase::SetPanOffsetFade() - D3D swap chain is NULL - doing nothing");
        return;
    }
    viewTransform.SetPan({x, y});
    float fadeA = 0.0f;
    float fadeB = 0.0f;
    GetFadeValues(&fadeA, &fadeB);
    // The pan is read back rather than taken from x and y, because SetPan may have limited it. The
    // order pan x, pan y, fade a, fade b is the layout of the 16-byte buffer.
    const float offsetFade[4] = {GetPanX(), GetPanY(), fadeA, fadeB};
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    UploadConstants(context.Get(), panFadeBuffer.Get(), offsetFade);
    DrawScene();
    // Called last, so the handler finds pan, constants and frame up to date. A handler that moves
    // this same control comes back into this method and must end that loop itself.
    if (viewChanged)
        viewChanged();
}

bool CImageViewBase::ClientToImage(int x, int y, float* ix, float* iy) const
{
    // Both outputs are written on either path. Off the image and without a complete primaryImage
    // the client position comes back unchanged: (30, 40) gives 30, 40 and false.
    const imageview::ImagePoint point = viewTransform.ClientToImage(float(x), float(y));
    if (!point.onImage && !primaryImage.IsComplete()) {
        *ix = float(x);
        *iy = float(y);
        return false;
    }
    *ix = point.x;
    *iy = point.y;
    return point.onImage;
}

void CImageViewBase::NotifyEdited(const char* editName)
{
    if (editObserver)
        editObserver->OnImageEdited(editName);
}

// ---- Drawing ----------------------------------------------------------------------------

void CImageViewBase::DrawScene()
{
    // Tested before the lazy setup, so a draw request never creates DirectX objects for a control
    // kept off screen.
    if (offScreen)
        return;
    if (!swapChain) {
        LogInfo("CImageViewBase::DrawScene() - performing lazy initialisation of DirectX");
        // Through OnSize this comes back into DrawScene once for each pan it sets. The recursion
        // ends because swapChain exists by then; if its creation failed, OnSize is not reached.
        CheckDirectX();
        if (!swapChain) {
            LogFailure("CImageViewBase::DrawScene() - D3D swap chain is NULL");
            return;
        }
    }
    // Before the first real size there is no target: nothing to draw into, nothing to show.
    if (!renderTargetView)
        return;
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    if (!context)
        return;
    // The device context is shared with other controls, so target, viewport and pipeline state are
    // bound anew for each frame. No depth buffer is used.
    ID3D11RenderTargetView* const targets[] = {renderTargetView.Get()};
    context->OMSetRenderTargets(1, targets, nullptr);
    context->ClearRenderTargetView(renderTargetView.Get(), clearColour.data());
    context->RSSetViewports(1, &viewport);
    // Without all three constant buffers the quad's placement is unknown: background only.
    if (HasImage() && perObjectBuffer && resizeBuffer && panFadeBuffer) {
        // The derived control's hooks run after the common state, so they can replace parts of it.
        // All bindings must be in place before DrawIndexed.
        BindCommonState();
        BindVertexShader();
        BindPixelShader();
        BindShaderResources();
        const imageview::ShaderMatrix world = viewTransform.WorldMatrix();
        UploadConstants(context.Get(), perObjectBuffer.Get(), world.data());
        context->DrawIndexed(QuadIndexCount, 0, 0);
        // Must stay between the quad and Present: earlier, the image would cover it; later, it
        // would miss the frame.
        DrawOverlay();
    }
    // Interval 0 presents without waiting for the vertical blank. The discard swap effect does not
    // preserve the buffer's content, which is why each frame starts with a clear and draws
    // everything again.
    const HRESULT hr = swapChain->Present(0, 0);
    if (FAILED(hr))
        LogFailure("CImageViewBase::DrawScene() - call to Present() failed", hr);
}

bool CImageViewBase::HasImage()
{
    return primaryImage.IsComplete();
}

void CImageViewBase::BindCommonState()
{
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    if (!context)
        return;
    // These references end with the method; the context holds its own to whatever is bound.
    const ComPtr<ID3D11InputLayout> inputLayout = Adopt(CGlobal::GetInputLayout());
    const ComPtr<ID3D11DepthStencilState> depthStencilState = Adopt(CGlobal::GetDepthStencilState());
    const ComPtr<ID3D11RasterizerState> rasterizerState = Adopt(CGlobal::GetRasterizerState());
    const ComPtr<ID3D11Buffer> indexBuffer = Adopt(CGlobal::GetIndexBuffer());
    const ComPtr<ID3D11Buffer> vertexBuffer = Adopt(CGlobal::GetVertexBuffer());
    const ComPtr<ID3D11SamplerState> samplerState = Adopt(CGlobal::GetSamplerState());

    context->IASetInputLayout(inputLayout.Get());
    context->OMSetDepthStencilState(depthStencilState.Get(), 1);
    context->RSSetState(rasterizerState.Get());
    context->IASetIndexBuffer(indexBuffer.Get(), DXGI_FORMAT_R16_UINT, 0);
    // Six indices as a triangle list make the two triangles of the quad.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ID3D11Buffer* const vertexBuffers[] = {vertexBuffer.Get()};
    const UINT strides[] = {CGlobal::QuadVertexStride};
    const UINT offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
    ID3D11SamplerState* const samplers[] = {samplerState.Get()};
    context->PSSetSamplers(0, 1, samplers);
    // The array order fixes the vertex shader's slots: per object 0, resize 1, pan and fade 2. The
    // pixel shader gets just the last one, at the same slot 2, so that it can read the fade
    // values.
    ID3D11Buffer* const vertexConstants[] = {perObjectBuffer.Get(), resizeBuffer.Get(), panFadeBuffer.Get()};
    context->VSSetConstantBuffers(0, 3, vertexConstants);
    context->PSSetConstantBuffers(2, 1, &vertexConstants[2]);
}

// ---- Images -----------------------------------------------------------------------------

void CImageViewBase::ClearImage()
{
    // Releasing comes before the hook and the draw, so the base HasImage is already false and the
    // frame shows the background alone. The placement in viewTransform is not reset here.
    primaryImage.Release();
    OnImageCleared();
    DrawScene();
}

bool CImageViewBase::LoadImageData(const cv::Mat& image, ImageResources& target)
{
    // The old image goes first, so a failed load does not bring it back.
    target.Release();
    if (!CGlobal::DecodeRGBAFromOpenCV(image, &target.bitmap)) {
        LogFailure("CImageViewBase::LoadImageData() - call to DecodeRGBAFromOpenCV() failed");
        return false;
    }
    UINT width = 0;
    UINT height = 0;
    target.bitmap->GetSize(&width, &height);
    const ComPtr<ID3D11Device> device = Adopt(CGlobal::GetD3DDevice());

    // One mip level and one array slice. The texture starts without data and is filled at the end,
    // once the bitmap is locked.
    D3D11_TEXTURE2D_DESC textureDesc{width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                     D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    HRESULT hr = device ? device->CreateTexture2D(&textureDesc, nullptr, &target.texture) : E_POINTER;
    if (NotCreated(hr, target.texture.Get())) {
        target.Release();
        LogFailure("CImageViewBase::LoadImageData() - call to CreateTexture2D() failed", hr);
        return false;
    }

    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    // Starts at mip level 0 and covers one level, all that the texture has.
    viewDesc.Texture2D = {0, 1};
    hr = device->CreateShaderResourceView(target.texture.Get(), &viewDesc, &target.view);
    if (NotCreated(hr, target.view.Get())) {
        target.Release();
        LogFailure("CImageViewBase::LoadImageData() - call to CreateShaderResourceView() failed", hr);
        return false;
    }

    ComPtr<IWICBitmapLock> lock;
    UINT stride = 0;
    UINT size = 0;
    WICInProcPointer bits = nullptr;
    // A null rectangle locks the whole bitmap. Each following step runs only if the one before
    // succeeded, so the single test below covers all three. `bits` is valid as long as `lock`
    // lives, which here is to the end of the method.
    hr = target.bitmap->Lock(nullptr, WICBitmapLockRead, &lock);
    if (SUCCEEDED(hr) && lock)
        hr = lock->GetStride(&stride);
    if (SUCCEEDED(hr) && lock)
        hr = lock->GetDataPointer(&size, &bits);
    if (NotCreated(hr, lock.Get()) || !bits) {
        target.Release();
        LogFailure("CImageViewBase::LoadImageData() - unable to lock WIC bitmap bits", hr);
        return false;
    }
    // The decoder wrote R, G, B, A bytes, the texture's own order: uploaded unchanged.
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    // The lock's stride is passed as the row pitch because rows may be padded: 101 pixels need 404
    // bytes, but the stride may be larger.
    if (context)
        context->UpdateSubresource(target.texture.Get(), 0, nullptr, bits, stride, size);
    return true;
}

// Needs a loaded primaryImage, since the bitmap is used without a test. Draws nothing;
// ShowImageFitted does that afterwards.
void CImageViewBase::SetImageGeometry()
{
    UINT width = 0;
    UINT height = 0;
    primaryImage.bitmap->GetSize(&width, &height);
    viewTransform.PlaceImage(width, height);
}

void CImageViewBase::ShowImageFitted()
{
    // MinZoom in the next line must already be the fit zoom of the newly placed image.
    viewTransform.SetFitZoomAsMinimum();
    SetZoom(viewTransform.MinZoom(), false);
    const imageview::WorldRect& imageRect = viewTransform.ImageRect();
    // The rectangle spans pixel centres: an image of 101 x 51 pixels reaches from 0 to 100 and 0
    // to 50, so the pan becomes (50, 25).
    SetPanOffsetFade((imageRect.left + imageRect.right) * 0.5f, (imageRect.bottom + imageRect.top) * 0.5f);
}

// ---- Mouse ------------------------------------------------------------------------------

void CImageViewBase::OnLButtonDown(UINT, QPoint point)
{
    if (!OnImageLButtonDown(point.x(), point.y()))
        return;
    // With the capture, moves outside the window still arrive here, and its loss is reported to
    // OnCaptureChanged, where the drag ends.
    viewTransform.BeginDrag(point.x(), point.y());
    SetCapture();
}

void CImageViewBase::OnMouseMove(UINT, QPoint point)
{
    ActivateOwnerView();
    // The hook stands first in the condition, so a derived control sees each move, dragging or
    // not.
    if (!OnImageMouseMove(point.x(), point.y()) || !viewTransform.IsDragging())
        return;
    const imageview::WorldPoint pan = viewTransform.DraggedPan(point.x(), point.y());
    SetPanOffsetFade(pan.x, pan.y);
    // Makes this point the start of the next step, so each move adds just its own distance. It has
    // to follow DraggedPan, which still needs the previous point.
    viewTransform.ContinueDragFrom(point.x(), point.y());
}

void CImageViewBase::OnLButtonUp(UINT, QPoint point)
{
    // Does not end the drag itself: releasing the capture leads to OnCaptureChanged, which does. A
    // drag cut off by another window taking the capture ends the same way.
    if (OnImageLButtonUp(point.x(), point.y()) && viewTransform.IsDragging())
        ReleaseCapture();
}

void CImageViewBase::OnCaptureChanged(fw::Window* newCapture)
{
    if (OnImageCaptureChanged())
        viewTransform.EndDrag();
    fw::Window::OnCaptureChanged(newCapture);
}

void CImageViewBase::OnRButtonDown(UINT, QPoint point)
{
    // The hook's result is not used, as the base has no right-button action of its own; the same
    // holds for the release.
    OnImageRButtonDown(point.x(), point.y());
}

void CImageViewBase::OnRButtonUp(UINT, QPoint point)
{
    OnImageRButtonUp(point.x(), point.y());
}

void CImageViewBase::leaveEvent(QEvent* event)
{
    OnImageMouseLeave();
    fw::Window::leaveEvent(event);
}

void CImageViewBase::ActivateOwnerView()
{
    if (!ownerView)
        return;
    fw::Application* application = fw::Application::Get();
    fw::FrameWindow* frame = application ? application->GetMainWnd() : nullptr;
    // This runs on each mouse move, so the comparison avoids activating a view that is already
    // active.
    if (frame && frame->GetActiveView() != ownerView)
        frame->SetActiveView(ownerView, true);
}

// ---- Painting ---------------------------------------------------------------------------

bool CImageViewBase::OnEraseBkgnd(QPainter&)
{
    // Every pixel comes from the presented frame.
    return true;
}

void CImageViewBase::OnPaint(QPainter&)
{
    // The painter is not used, because the swap chain presents the frame. A paint can also be what
    // first triggers the lazy setup.
    DrawScene();
}
