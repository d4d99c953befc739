#pragma once
// A 2-D render target of its own pixels: a bitmap that keeps what was drawn between brackets
// and outlives the target when someone holds it.

#include "platform/gpu/d2d/RenderTarget2D.h"

namespace gpu {

class BitmapRenderTarget2D final : public RenderTarget2D<ID2D1BitmapRenderTarget> {
public:
    BitmapRenderTarget2D(ID2D1Factory* factory, Bitmap2D* bitmap);

    HRESULT GetBitmap(ID2D1Bitmap** bitmap) override;
    D2D1_SIZE_U GetPixelSize() override;

private:
    HRESULT AcquirePixels(QImage*& image) override;
    void ReleasePixels() override {}
    UniformTiles* PaintedTiles() override;

    ComPtr<Bitmap2D> bitmap;
};

} // namespace gpu
