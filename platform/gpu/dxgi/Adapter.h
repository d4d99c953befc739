#pragma once
// The display adapter behind the software device; its parent is the DXGI factory.

#include "platform/gpu/dxgi/DXGI.h"

namespace gpu {

class Adapter final : public Object<IDXGIAdapter> {
public:
    HRESULT GetParent(REFIID riid, void** parent) override;
};

} // namespace gpu
