/*
 * Creates bitmaps of 4-byte premultiplied pixels and copies pixels into them from another bitmap
 * or from plain memory. Create maps the pixel format to an image format and starts from zeroed
 * memory. Both copy methods check their rectangles before changing anything, then update the tile
 * record along with the pixels, because the record must not call a tile uniform after other pixels
 * were written to it.
 */
#include "platform/gpu/d2d/Bitmap2D.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/memory/PixelMemory.h"

#include <cstring>
#include <limits>

namespace gpu {
namespace {

// Transparent premultiplied pixels are zero bytes, so zeroed pixel memory is the fill (and a
// fresh image-sized mapping needs no pass of its own). Null when the pixels cannot be had.
QImage TransparentImage(D2D1_SIZE_U size, QImage::Format format)
{
    // Keeps a row's byte count within int: at the limit of 536870911 pixels a row takes 2147483644
    // bytes.
    constexpr UINT32 Largest = std::numeric_limits<int>::max() / 4;
    if (size.width > Largest || size.height > Largest)
        return QImage();
    const qsizetype bytesPerLine = qsizetype(size.width) * 4;
    void* const pixels = AllocateZeroedPixels(std::size_t(bytesPerLine) * size.height);
    if (!pixels)
        return QImage();
    // The image uses this buffer without copying it and calls FreePixels when the last image
    // sharing it goes away.
    QImage image(static_cast<uchar*>(pixels), int(size.width), int(size.height), bytesPerLine, format, FreePixels,
                 pixels);
    // A null image has not taken over the buffer, so it must be freed here.
    if (image.isNull())
        FreePixels(pixels);
    return image;
}

} // namespace

QImage::Format Bitmap2D::ImageFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM: return QImage::Format_RGBA8888_Premultiplied;
    // Little-endian ARGB32 words are the bytes B, G, R, A.
    case DXGI_FORMAT_B8G8R8A8_UNORM: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_Invalid;
    }
}

// Members are initialised in declaration order, so image must stay declared before tiles, which
// reads its size. An empty bitmap has a null image and reports 0 by 0.
Bitmap2D::Bitmap2D(ID2D1Factory* owner, QImage pixels, D2D1_PIXEL_FORMAT pixelFormat, FLOAT x, FLOAT y)
    : factory(owner), image(std::move(pixels)), tiles(image.width(), image.height(), 0), format(pixelFormat),
      dpiX(x), dpiY(y)
{
}

// On success the caller owns the single reference the new object starts with; on failure *bitmap
// is left untouched. If either side is 0 no pixels are allocated, so 0 by 5 becomes 0 by 0.
HRESULT Bitmap2D::Create(ID2D1Factory* factory, D2D1_SIZE_U pixelSize, D2D1_PIXEL_FORMAT format, FLOAT dpiX,
                         FLOAT dpiY, Bitmap2D** bitmap)
{
    const QImage::Format imageFormat = ImageFormat(format.format);
    if (imageFormat == QImage::Format_Invalid)
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    QImage image;
    if (pixelSize.width > 0 && pixelSize.height > 0) {
        image = TransparentImage(pixelSize, imageFormat);
        if (image.isNull())
            return E_OUTOFMEMORY;
    }
    *bitmap = new Bitmap2D(factory, std::move(image), format, dpiX, dpiY);
    return S_OK;
}

// The temporary pointer adds a reference and Detach passes it on, so the caller must release the
// factory.
void Bitmap2D::GetFactory(ID2D1Factory** out)
{
    *out = ComPtr<ID2D1Factory>(factory).Detach();
}

D2D1_SIZE_F Bitmap2D::GetSize()
{
    // Converts pixels to units of 1/96 inch: 300 pixels at 144 DPI are 200 units.
    return {image.width() * 96.0f / dpiX, image.height() * 96.0f / dpiY};
}

D2D1_SIZE_U Bitmap2D::GetPixelSize()
{
    return {UINT32(image.width()), UINT32(image.height())};
}

D2D1_PIXEL_FORMAT Bitmap2D::GetPixelFormat()
{
    return format;
}

void Bitmap2D::GetDpi(FLOAT* x, FLOAT* y)
{
    *x = dpiX;
    *y = dpiY;
}

HRESULT Bitmap2D::CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap, const D2D1_RECT_U* srcRect)
{
    if (const HRESULT fault = TakeFault("ID2D1Bitmap::CopyFromBitmap"); FAILED(fault))
        return fault;
    if (!bitmap)
        return E_INVALIDARG;
    // The cast is unchecked, so the argument must be a Bitmap2D. Only the byte order is compared
    // next; the alpha modes may differ.
    auto* source = static_cast<Bitmap2D*>(bitmap);
    if (source->format.format != format.format)
        return E_INVALIDARG;
    const QImage& from = source->image;
    const D2D1_RECT_U whole{0, 0, UINT32(from.width()), UINT32(from.height())};
    const D2D1_RECT_U r = srcRect ? *srcRect : whole;
    const D2D1_POINT_2U to = destPoint ? *destPoint : D2D1_POINT_2U{0, 0};
    // The order tests come first so that the unsigned subtractions after them cannot wrap below
    // zero.
    if (r.left > r.right || r.top > r.bottom || r.right > whole.right || r.bottom > whole.bottom ||
        to.x + (r.right - r.left) > UINT32(image.width()) || to.y + (r.bottom - r.top) > UINT32(image.height()))
        return E_INVALIDARG;
    // True when the whole source goes to the origin. Its tile record is then taken over too, even
    // if the sizes differ and the rows are still copied one by one below.
    if (to.x == 0 && to.y == 0 && r.left == 0 && r.top == 0 && r.right == whole.right && r.bottom == whole.bottom) {
        tiles.CopyFrom(source->tiles);
        // A whole copy of a bitmap of the same size shares its pixels: the image copies them
        // only when either is painted on (an overlay taken over by a resized window's target
        // would otherwise be held twice).
        if (from.size() == image.size()) {
            image = from;
            return S_OK;
        }
    } else {
        tiles.MarkChanged(QRect(int(to.x), int(to.y), int(r.right - r.left), int(r.bottom - r.top)));
    }
    const std::size_t rowBytes = std::size_t(r.right - r.left) * 4;
    // With r.top 10 and to.y 3, source row 12 lands in row 5. scanLine first gives this image its
    // own pixels if it shares them; constScanLine reads the source without such a copy.
    for (UINT32 y = r.top; y < r.bottom; ++y) {
        std::memcpy(image.scanLine(int(to.y + y - r.top)) + std::size_t(to.x) * 4,
                    from.constScanLine(int(y)) + std::size_t(r.left) * 4, rowBytes);
    }
    return S_OK;
}

HRESULT Bitmap2D::CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch)
{
    if (const HRESULT fault = TakeFault("ID2D1Bitmap::CopyFromMemory"); FAILED(fault))
        return fault;
    const D2D1_RECT_U r = dstRect ? *dstRect : D2D1_RECT_U{0, 0, UINT32(image.width()), UINT32(image.height())};
    // The pitch may exceed the row length but not fall short of it: a rectangle 100 pixels wide
    // needs at least 400 bytes.
    if (!srcData || r.left > r.right || r.top > r.bottom || r.right > UINT32(image.width()) ||
        r.bottom > UINT32(image.height()) || pitch < (r.right - r.left) * 4)
        return E_INVALIDARG;
    tiles.MarkChanged(QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)));
    const auto* from = static_cast<const uchar*>(srcData);
    const std::size_t rowBytes = std::size_t(r.right - r.left) * 4;
    // srcData starts at the rectangle's first row, not the bitmap's, hence y - r.top on the source
    // side only.
    for (UINT32 y = r.top; y < r.bottom; ++y)
        std::memcpy(image.scanLine(int(y)) + std::size_t(r.left) * 4, from + std::size_t(y - r.top) * pitch, rowBytes);
    return S_OK;
}

} // namespace gpu
