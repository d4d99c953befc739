/*
 * Lets the shared render target code draw straight into a Bitmap2D by handing it pointers to the
 * bitmap's own image and tile record. The target holds one reference to the bitmap and GetBitmap
 * gives the caller another. CreateCompatibleTarget settles format, size and DPI from the parent's
 * values and the caller's wishes, then builds the bitmap and the target on it.
 */
#include "platform/gpu/d2d/BitmapRenderTarget2D.h"

namespace gpu {

BitmapRenderTarget2D::BitmapRenderTarget2D(ID2D1Factory* factory, Bitmap2D* pixels)
    : RenderTarget2D(factory, pixels->GetPixelFormat(), pixels->DpiX(), pixels->DpiY()), bitmap(pixels)
{
}

HRESULT BitmapRenderTarget2D::GetBitmap(ID2D1Bitmap** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    HRESULT result;
    // *out is already null here, so an injected success returns S_OK without a bitmap.
    if (TakeCreationFault("ID2D1BitmapRenderTarget::GetBitmap", result))
        return result;
    *out = ComPtr<ID2D1Bitmap>(bitmap.Get()).Detach();
    return S_OK;
}

UniformTiles* BitmapRenderTarget2D::PaintedTiles()
{
    return &bitmap->tiles;
}

D2D1_SIZE_U BitmapRenderTarget2D::GetPixelSize()
{
    return bitmap->GetPixelSize();
}

HRESULT BitmapRenderTarget2D::AcquirePixels(QImage*& image)
{
    // Bypasses ImageToWrite, which would mark every tile as changed on each acquisition.
    image = &bitmap->image;
    return S_OK;
}

HRESULT CreateCompatibleTarget(ID2D1Factory* factory, D2D1_PIXEL_FORMAT parentFormat, FLOAT parentDpiX,
                               FLOAT parentDpiY, D2D1_SIZE_F parentSize, const D2D1_SIZE_F* desiredSize,
                               const D2D1_SIZE_U* desiredPixelSize, const D2D1_PIXEL_FORMAT* desiredFormat,
                               ID2D1BitmapRenderTarget** target)
{
    D2D1_PIXEL_FORMAT format = parentFormat;
    if (desiredFormat && desiredFormat->format != DXGI_FORMAT_UNKNOWN)
        format.format = desiredFormat->format;
    if (desiredFormat && desiredFormat->alphaMode != D2D1_ALPHA_MODE_UNKNOWN)
        format.alphaMode = desiredFormat->alphaMode;
    const D2D1_SIZE_F size = desiredSize ? *desiredSize : parentSize;
    if (size.width < 0 || size.height < 0)
        return E_INVALIDARG;
    FLOAT dpiX = parentDpiX, dpiY = parentDpiY;
    // Adding 0.5 before the cast rounds to the nearest pixel: 100.4 units at 144 DPI give 150.6,
    // so 151.
    D2D1_SIZE_U pixels{UINT32(size.width * dpiX / 96.0f + 0.5f), UINT32(size.height * dpiY / 96.0f + 0.5f)};
    if (desiredPixelSize) {
        // A pixel size alone keeps the parent's DPI; 400 pixels for 200 units give 192.
        pixels = *desiredPixelSize;
        // Both sizes given: the DPI follows from them.
        if (desiredSize && size.width > 0 && size.height > 0)
            dpiX = pixels.width * 96.0f / size.width, dpiY = pixels.height * 96.0f / size.height;
    }
    Bitmap2D* bitmap = nullptr;
    const HRESULT hr = Bitmap2D::Create(factory, pixels, format, dpiX, dpiY, &bitmap);
    if (FAILED(hr))
        return hr;
    // Takes over the creation reference and drops it on return, leaving the target's own reference
    // to keep the bitmap alive.
    auto owned = ComPtr<Bitmap2D>::Attach(bitmap);
    *target = new BitmapRenderTarget2D(factory, bitmap);
    return S_OK;
}

} // namespace gpu
