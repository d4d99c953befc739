#pragma once
// The DXGI factory: makes swap chains on the windows of image controls.

#include "platform/gpu/dxgi/DXGI.h"

namespace gpu {

class DxgiFactory final : public Object<IDXGIFactory> {
public:
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) override;
};

} // namespace gpu
