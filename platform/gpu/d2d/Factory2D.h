#pragma once
// The 2-D factory: stroke styles and the render targets on swap-chain surfaces and imaging
// bitmaps. The desktop has 96 DPI.

#include "platform/gpu/d2d/D2D1.h"

namespace gpu {

class Factory2D final : public Object<ID2D1Factory> {
public:
    void GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) override;
    HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties, const FLOAT* dashes,
                              UINT32 dashesCount, ID2D1StrokeStyle** strokeStyle) override;
    HRESULT CreateWicBitmapRenderTarget(IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                        ID2D1RenderTarget** renderTarget) override;
    HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* dxgiSurface,
                                          const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                          ID2D1RenderTarget** renderTarget) override;
};

} // namespace gpu
