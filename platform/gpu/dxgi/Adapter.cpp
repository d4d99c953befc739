/*
 * Answers a parent request with a factory made anew on each call, so two calls yield distinct
 * objects.
 */
#include "platform/gpu/dxgi/Adapter.h"

#include "platform/gpu/dxgi/DxgiFactory.h"
#include "platform/gpu/com/FaultInjection.h"

namespace gpu {

HRESULT Adapter::GetParent(REFIID riid, void** parent)
{
    if (!parent)
        return E_INVALIDARG;
    *parent = nullptr;
    HRESULT result;
    if (TakeCreationFault("IDXGIAdapter::GetParent", result))
        return result;
    // The local reference ends on return, so a refused interface leaves no factory behind.
    const ComPtr<DxgiFactory> factory = ComPtr<DxgiFactory>::Attach(new DxgiFactory);
    return factory->QueryInterface(riid, parent);
}

} // namespace gpu
