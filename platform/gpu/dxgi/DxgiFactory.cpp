/*
 * Ends the parent chain and turns a swap chain request into a SwapChain. CreateSwapChain settles
 * the pointers and the device interface; SwapChain::Create judges the description and makes the
 * buffer, with this factory as the parent.
 */
#include "platform/gpu/dxgi/DxgiFactory.h"

#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/d3d/Device.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/dxgi/SwapChain.h"

namespace gpu {

HRESULT DxgiFactory::GetParent(REFIID, void** parent)
{
    if (parent)
        *parent = nullptr;
    return E_NOINTERFACE;  // the factory is the top of the chain
}

HRESULT DxgiFactory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    if (!swapChain)
        return DXGI_ERROR_INVALID_CALL;
    *swapChain = nullptr;
    HRESULT result;
    if (TakeCreationFault("IDXGIFactory::CreateSwapChain", result))
        return result;
    if (!device || !desc)
        return DXGI_ERROR_INVALID_CALL;
    ComPtr<ID3D11Device> d3dDevice;
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&d3dDevice))))
        return E_INVALIDARG;
    // Create writes this only on success, so a failure hands the caller null.
    SwapChain* made = nullptr;
    result = SwapChain::Create(static_cast<Device*>(d3dDevice.Get()), this, *desc, &made);
    *swapChain = made;
    return result;
}

} // namespace gpu
