#pragma once
// A swap chain on a control's window: one R8G8B8A8 buffer of the window's client size.
// Present hands a copy of the buffer to the window (its base::PresentSurface), which paints
// it when Qt next repaints; nothing waits.

#include "platform/gpu/dxgi/DXGI.h"
#include "platform/gpu/d3d/Device.h"
#include "platform/gpu/d3d/Texture2D.h"

#include <QObject>
#include <QPointer>

namespace gpu {

class SwapChain final : public Object<IDXGISwapChain> {
public:
    // DXGI_ERROR_INVALID_CALL when the description cannot be met: no window implementing
    // PresentSurface, not windowed, a buffer count of 0, a format other than R8G8B8A8_UNORM
    // or multisampling.
    static HRESULT Create(Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc,
                          SwapChain** swapChain);

    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDevice(REFIID riid, void** device) override;
    HRESULT Present(UINT syncInterval, UINT flags) override;
    HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) override;
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override;
    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat,
                          UINT swapChainFlags) override;

private:
    SwapChain(Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc, base::PresentSurface* surface);

    // A new buffer of the description's size (the client size where it is 0).
    HRESULT MakeBuffer(UINT width, UINT height, ComPtr<Texture2D>& buffer) const;
    bool BufferHeldElsewhere() const;

    ComPtr<Device> device;
    ComPtr<IDXGIFactory> factory;
    DXGI_SWAP_CHAIN_DESC desc;
    QPointer<QObject> window; // null once the window is gone
    base::PresentSurface* surface;
    ComPtr<Texture2D> buffer;
};

} // namespace gpu
