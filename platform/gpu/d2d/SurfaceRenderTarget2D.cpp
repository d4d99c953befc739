/*
 * Maps the surface for drawing, lends out a QImage laid over the mapped bytes, and unmaps when the
 * pixels are given back. `pixels` is non-null only while the map is held, which tells the release
 * whether there is anything to undo.
 */
#include "platform/gpu/d2d/SurfaceRenderTarget2D.h"

namespace gpu {

SurfaceRenderTarget2D::SurfaceRenderTarget2D(ID2D1Factory* factory, IDXGISurface* target,
                                             const DXGI_SURFACE_DESC& description, D2D1_ALPHA_MODE alphaMode,
                                             FLOAT dpiX, FLOAT dpiY)
    : RenderTarget2D(factory, {description.Format, alphaMode}, dpiX, dpiY), surface(target), desc(description)
{
}

D2D1_SIZE_U SurfaceRenderTarget2D::GetPixelSize()
{
    return {desc.Width, desc.Height};
}

HRESULT SurfaceRenderTarget2D::AcquirePixels(QImage*& image)
{
    DXGI_MAPPED_RECT mapped{};
    // Read as well as write: blending needs the pixels already there.
    const HRESULT hr = surface->Map(&mapped, DXGI_MAP_READ | DXGI_MAP_WRITE);
    if (FAILED(hr))
        return hr;
    // Over the surface's own bytes: what is painted is in the buffer, never converted.
    pixels = QImage(mapped.pBits, int(desc.Width), int(desc.Height), mapped.Pitch,
                    QImage::Format_RGBA8888_Premultiplied);
    image = &pixels;
    return S_OK;
}

void SurfaceRenderTarget2D::ReleasePixels()
{
    if (pixels.isNull())
        return;
    // The image goes first, as it points into memory that Unmap takes back.
    pixels = QImage();
    surface->Unmap();
}

} // namespace gpu
