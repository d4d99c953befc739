#pragma once
// A 2-D render target on an imaging bitmap (32bppPBGRA): draws over the bitmap's B, G, R, A
// bytes in place, holding the bitmap's write lock only between BeginDraw and EndDraw.

#include "platform/gpu/d2d/RenderTarget2D.h"
#include "platform/gpu/imaging/WIC.h"

namespace gpu {

class WicRenderTarget2D final : public RenderTarget2D<ID2D1RenderTarget> {
public:
    WicRenderTarget2D(ID2D1Factory* factory, IWICBitmap* bitmap, UINT width, UINT height, D2D1_ALPHA_MODE alphaMode,
                      FLOAT dpiX, FLOAT dpiY);

    D2D1_SIZE_U GetPixelSize() override;

private:
    HRESULT AcquirePixels(QImage*& image) override;
    void ReleasePixels() override;

    ComPtr<IWICBitmap> bitmap;
    UINT width;
    UINT height;
    ComPtr<IWICBitmapLock> lock;
    QImage pixels;
};

} // namespace gpu
