/*
 * Runs a swap chain over a single texture that is drawn into, shown and replaced on resize. Create
 * checks the window and description, then MakeBuffer supplies the texture, as it does again for
 * ResizeBuffers. Present wraps the texture's shared pixels in an image and passes it to the
 * window, so a frame stays intact while the next is drawn. A resize succeeds only once callers
 * have released the old buffer.
 */
#include "platform/gpu/dxgi/SwapChain.h"

#include "platform/gpu/d3d/DeviceContext.h"
#include "platform/gpu/com/FaultInjection.h"

#include <QImage>

#include <algorithm>

namespace gpu {
namespace {

// Any buffer count from 1 up passes, though one buffer serves them all.
bool DescriptionValid(const DXGI_SWAP_CHAIN_DESC& d)
{
    return d.BufferCount >= 1 && d.Windowed && d.BufferDesc.Format == DXGI_FORMAT_R8G8B8A8_UNORM &&
           d.SampleDesc.Count == 1 && d.SampleDesc.Quality == 0;
}

// Ends the window's hold on a frame's pixels.
void ReleaseFramePixels(void* held)
{
    auto* const pixels = static_cast<SharedPixels*>(held);
    pixels->Unpin();
    delete pixels;
}

// The buffer's pixels as the window's frame, shared instead of copied: the next frame's
// clear gives the buffer pixels of its own and leaves these to the window, and any other
// write copies them first. A null image when there is no memory for them.
QImage SharedFrame(const Texture2D& buffer)
{
    // The holder lives on the heap because the image outlasts this call; the image's cleanup
    // function unpins and deletes it.
    auto* const held = new SharedPixels(buffer.SharedTexels());
    held->Pin();
    const uint8_t* const pixels = held->Read();
    if (!pixels) {
        ReleaseFramePixels(held);
        return {};
    }
    const D3D11_TEXTURE2D_DESC& d = buffer.Desc();
    // QImage does not copy these bytes; it runs the cleanup once its last copy is gone.
    return QImage(pixels, int(d.Width), int(d.Height), qsizetype(buffer.RowPitch()),
                  QImage::Format_RGBA8888_Premultiplied, ReleaseFramePixels, held);
}

} // namespace

SwapChain::SwapChain(Device* owner, IDXGIFactory* parent, const DXGI_SWAP_CHAIN_DESC& description,
                     base::PresentSurface* target)
    : device(owner), factory(parent), desc(description), window(description.OutputWindow), surface(target)
{
}

HRESULT SwapChain::Create(Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc,
                          SwapChain** swapChain)
{
    // A null window also ends here, since dynamic_cast of null gives null.
    auto* target = dynamic_cast<base::PresentSurface*>(desc.OutputWindow);
    if (!target || !DescriptionValid(desc))
        return DXGI_ERROR_INVALID_CALL;
    // Owned by the ComPtr until Detach, so a failed buffer destroys the half-made chain.
    auto made = ComPtr<SwapChain>::Attach(new SwapChain(device, factory, desc, target));
    const HRESULT hr = made->MakeBuffer(desc.BufferDesc.Width, desc.BufferDesc.Height, made->buffer);
    if (FAILED(hr))
        return hr;
    *swapChain = made.Detach();
    return S_OK;
}

HRESULT SwapChain::MakeBuffer(UINT width, UINT height, ComPtr<Texture2D>& made) const
{
    // Each side falls back on its own: width 0 and height 600 on an 800 x 500 client give 800 x
    // 600. With the window gone, QSize() is -1 x -1, which the clamp below turns into 1 x 1.
    const QSize client = window ? surface->ClientSize() : QSize();
    const UINT w = width ? width : static_cast<UINT>(std::max(1, client.width()));
    const UINT h = height ? height : static_cast<UINT>(std::max(1, client.height()));
    const D3D11_TEXTURE2D_DESC textureDesc{w, h, 1, 1, desc.BufferDesc.Format, {1, 0}, D3D11_USAGE_DEFAULT,
                                           D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    Texture2D* texture = nullptr;
    const HRESULT hr = Texture2D::Create(device.Get(), &textureDesc, nullptr, &texture);
    if (FAILED(hr))
        return hr;
    made = ComPtr<Texture2D>::Attach(texture);
    return S_OK;
}

HRESULT SwapChain::GetParent(REFIID riid, void** parent)
{
    return factory->QueryInterface(riid, parent);
}

HRESULT SwapChain::GetDevice(REFIID riid, void** out)
{
    return device->QueryInterface(riid, out);
}

HRESULT SwapChain::Present(UINT, UINT)
{
    if (const HRESULT fault = TakeFault("IDXGISwapChain::Present"); FAILED(fault))
        return fault;
    // The surface is a plain pointer into the window object, so it may be used only while the
    // tracked window pointer is not null.
    if (!window)
        return DXGI_ERROR_INVALID_CALL;
    surface->ShowPresentedFrame(SharedFrame(*buffer));
    return S_OK;
}

HRESULT SwapChain::GetBuffer(UINT index, REFIID riid, void** out)
{
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    HRESULT result;
    if (TakeCreationFault("IDXGISwapChain::GetBuffer", result))
        return result;
    if (index != 0)
        return DXGI_ERROR_INVALID_CALL;
    return buffer->QueryInterface(riid, out);
}

HRESULT SwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* out)
{
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = desc;
    // The stored description keeps the size asked for at creation, possibly 0 and untouched by
    // resizes, so the real size comes from the buffer.
    out->BufferDesc.Width = buffer->Desc().Width;
    out->BufferDesc.Height = buffer->Desc().Height;
    return S_OK;
}

bool SwapChain::BufferHeldElsewhere() const
{
    // Release returns the count that remains, and the chain itself holds 1. With one outside
    // holder the count goes 2, 3, 2, and 2 > 1 reports it.
    buffer->AddRef();
    return buffer->Release() > 1;
}

HRESULT SwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat, UINT)
{
    if (const HRESULT fault = TakeFault("IDXGISwapChain::ResizeBuffers"); FAILED(fault))
        return fault;
    if (newFormat != DXGI_FORMAT_UNKNOWN && newFormat != DXGI_FORMAT_R8G8B8A8_UNORM)
        return DXGI_ERROR_INVALID_CALL;
    // Bindings on the immediate context do not count as references the caller holds.
    if (DeviceContext* context = device->ImmediateContext())
        context->UnbindTexture(*buffer);
    if (BufferHeldElsewhere())
        return DXGI_ERROR_INVALID_CALL;
    // Made aside first, so a failed allocation leaves the chain with its old buffer.
    ComPtr<Texture2D> resized;
    const HRESULT hr = MakeBuffer(width, height, resized);
    if (FAILED(hr))
        return hr;
    buffer = resized;
    if (bufferCount)
        desc.BufferCount = bufferCount;
    return S_OK;
}

} // namespace gpu
