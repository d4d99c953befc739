#pragma once
// A 2-D bitmap: premultiplied pixels in a QImage of the byte order its pixel format names
// (R8G8B8A8: bytes R, G, B, A; B8G8R8A8: bytes B, G, R, A), kept until the bitmap is released.
// Beside them, which tiles still hold the colour of the last fill.

#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/raster/UniformTiles.h"

#include <QImage>

namespace gpu {

class Bitmap2D final : public Object<ID2D1Bitmap> {
public:
    // The image format holding `format`'s bytes; Format_Invalid when there is none.
    static QImage::Format ImageFormat(DXGI_FORMAT format);

    // E_OUTOFMEMORY when the pixels cannot be had. A size of 0 makes an empty bitmap.
    static HRESULT Create(ID2D1Factory* factory, D2D1_SIZE_U pixelSize, D2D1_PIXEL_FORMAT format, FLOAT dpiX,
                          FLOAT dpiY, Bitmap2D** bitmap);

    void GetFactory(ID2D1Factory** factory) override;
    D2D1_SIZE_F GetSize() override;
    D2D1_SIZE_U GetPixelSize() override;
    D2D1_PIXEL_FORMAT GetPixelFormat() override;
    void GetDpi(FLOAT* dpiX, FLOAT* dpiY) override;
    HRESULT CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap, const D2D1_RECT_U* srcRect) override;
    HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) override;

    const QImage& Image() const { return image; }
    // For writing anywhere: no tile is known to be uniform any more.
    QImage& ImageToWrite()
    {
        tiles.MarkAllChanged();
        return image;
    }
    const UniformTiles& Tiles() const { return tiles; }
    FLOAT DpiX() const { return dpiX; }
    FLOAT DpiY() const { return dpiY; }

private:
    // Its painter reports what every drawing call may change, so it writes to the pixels
    // without giving up the tiles.
    friend class BitmapRenderTarget2D;

    Bitmap2D(ID2D1Factory* factory, QImage image, D2D1_PIXEL_FORMAT format, FLOAT dpiX, FLOAT dpiY);

    ComPtr<ID2D1Factory> factory;
    QImage image;
    UniformTiles tiles;
    D2D1_PIXEL_FORMAT format;
    FLOAT dpiX;
    FLOAT dpiY;
};

} // namespace gpu
