/*
 * Locks the bitmap for drawing, wraps its bytes in a QImage without copying them, and drops image
 * and lock together on release. The size is fixed at construction, while stride and address are
 * asked for at each lock.
 */
#include "platform/gpu/d2d/WicRenderTarget2D.h"

namespace gpu {

WicRenderTarget2D::WicRenderTarget2D(ID2D1Factory* factory, IWICBitmap* target, UINT w, UINT h,
                                     D2D1_ALPHA_MODE alphaMode, FLOAT dpiX, FLOAT dpiY)
    : RenderTarget2D(factory, {DXGI_FORMAT_B8G8R8A8_UNORM, alphaMode}, dpiX, dpiY), bitmap(target), width(w), height(h)
{
}

D2D1_SIZE_U WicRenderTarget2D::GetPixelSize()
{
    return {width, height};
}

HRESULT WicRenderTarget2D::AcquirePixels(QImage*& image)
{
    HRESULT hr = bitmap->Lock(nullptr, WICBitmapLockWrite, &lock);
    UINT stride = 0, size = 0;
    WICInProcPointer data = nullptr;
    // Runs only after a successful Lock, so a failed one never leads to a call through an empty
    // pointer.
    if (SUCCEEDED(hr))
        hr = lock->GetStride(&stride);
    if (SUCCEEDED(hr))
        hr = lock->GetDataPointer(&size, &data);
    if (FAILED(hr)) {
        // Lets go of a lock that was obtained before a later step failed.
        lock.Reset();
        return hr;
    }
    // Little-endian ARGB32 words are the bytes B, G, R, A of 32bppPBGRA.
    pixels = QImage(data, int(width), int(height), qsizetype(stride), QImage::Format_ARGB32_Premultiplied);
    image = &pixels;
    return S_OK;
}

void WicRenderTarget2D::ReleasePixels()
{
    // Image before lock: it points into the locked memory.
    pixels = QImage();
    lock.Reset();
}

} // namespace gpu
