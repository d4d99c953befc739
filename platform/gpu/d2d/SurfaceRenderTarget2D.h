#pragma once
// A 2-D render target on a swap chain's surface: draws over its R, G, B, A bytes in place.

#include "platform/gpu/d2d/RenderTarget2D.h"

namespace gpu {

class SurfaceRenderTarget2D final : public RenderTarget2D<ID2D1RenderTarget> {
public:
    SurfaceRenderTarget2D(ID2D1Factory* factory, IDXGISurface* surface, const DXGI_SURFACE_DESC& desc,
                          D2D1_ALPHA_MODE alphaMode, FLOAT dpiX, FLOAT dpiY);

    D2D1_SIZE_U GetPixelSize() override;

private:
    HRESULT AcquirePixels(QImage*& image) override;
    void ReleasePixels() override;

    ComPtr<IDXGISurface> surface;
    DXGI_SURFACE_DESC desc;
    QImage pixels;
};

} // namespace gpu
