#include "platform/gpu/imaging/ImagingBitmap.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingBitmapLock.h"

#include <limits>

namespace gpu {
namespace {

// Bytes of one pixel for the formats a bitmap may carry; 0 for any other.
UINT BytesPerPixel(const GUID& format)
{
    if (format == GUID_WICPixelFormat32bppPBGRA)
        return 4;
    if (format == GUID_WICPixelFormat24bppBGR || format == GUID_WICPixelFormat24bppRGB)
        return 3;
    return 0;
}

// Rows start on 4-byte boundaries, as the 2-D layer's images require.
uint64_t AlignedStride(uint64_t width, uint64_t bytesPerPixel)
{
    return (width * bytesPerPixel + 3) & ~uint64_t{3};
}

constexpr DWORD AllLockFlags = WICBitmapLockRead | WICBitmapLockWrite;

} // namespace

HRESULT ImagingBitmap::Create(UINT width, UINT height, REFWICPixelFormatGUID format, IWICBitmap** bitmap)
{
    if (!bitmap || width == 0 || height == 0)
        return E_INVALIDARG;
    const UINT bytesPerPixel = BytesPerPixel(format);
    if (bytesPerPixel == 0)
        return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // A lock reports its buffer size as a UINT, so the whole buffer must fit one.
    const uint64_t stride = AlignedStride(width, bytesPerPixel);
    if (stride * height > std::numeric_limits<UINT>::max())
        return WINCODEC_ERR_VALUEOVERFLOW;
    SharedPixels bytes = SharedPixels::Allocate(std::size_t(height) * stride, true);
    if (!bytes)
        return E_OUTOFMEMORY;
    *bitmap = new ImagingBitmap(width, height, bytesPerPixel, static_cast<UINT>(stride), format, std::move(bytes));
    return S_OK;
}

ImagingBitmap::ImagingBitmap(UINT width, UINT height, UINT bytesPerPixel, UINT stride, const GUID& format,
                             SharedPixels bytes)
    : width(width), height(height), bytesPerPixel(bytesPerPixel), stride(stride), format(format),
      bytes(std::move(bytes))
{
}

HRESULT ImagingBitmap::GetSize(UINT* widthOut, UINT* heightOut)
{
    if (const HRESULT fault = TakeFault("IWICBitmap::GetSize"); FAILED(fault))
        return fault;
    if (!widthOut || !heightOut)
        return E_INVALIDARG;
    *widthOut = width;
    *heightOut = height;
    return S_OK;
}

HRESULT ImagingBitmap::GetPixelFormat(WICPixelFormatGUID* formatOut)
{
    if (const HRESULT fault = TakeFault("IWICBitmap::GetPixelFormat"); FAILED(fault))
        return fault;
    if (!formatOut)
        return E_INVALIDARG;
    *formatOut = format;
    return S_OK;
}

HRESULT ImagingBitmap::Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock)
{
    if (const HRESULT fault = TakeFault("IWICBitmap::Lock"); FAILED(fault))
        return fault;
    if (!lock || (flags & AllLockFlags) == 0 || (flags & ~AllLockFlags) != 0)
        return E_INVALIDARG;
    const WICRect area = rect ? *rect : WICRect{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    if (!Contains(area))
        return E_INVALIDARG;
    const bool write = (flags & WICBitmapLockWrite) != 0;
    if (writeLocked || (write && readLocks > 0))
        return WINCODEC_ERR_ALREADYLOCKED;
    // Writing pixels another holder shares needs a copy of them first; reading grey pixels
    // kept one byte each needs them made for the lock's time.
    if (!write)
        bytes.Pin();
    BYTE* const pixels = write ? bytes.Write() : const_cast<BYTE*>(bytes.Read());
    if (!pixels) {
        if (!write)
            bytes.Unpin();
        return E_OUTOFMEMORY;
    }
    AcquireLock(write);
    BYTE* const first = pixels + uint64_t(area.Y) * stride + uint64_t(area.X) * bytesPerPixel;
    const UINT size = stride * UINT(area.Height - 1) + bytesPerPixel * UINT(area.Width);
    *lock = new ImagingBitmapLock(this, write, UINT(area.Width), UINT(area.Height), stride, size, first);
    return S_OK;
}

void ImagingBitmap::ReleaseLock(bool write)
{
    if (write) {
        writeLocked = false;
        bytes.Settle(bytesPerPixel == 4);
    } else {
        --readLocks;
        SharedPixels::Withdraw(bytes);
        bytes.Unpin();
    }
}

bool ImagingBitmap::Contains(const WICRect& rect) const
{
    return rect.X >= 0 && rect.Y >= 0 && rect.Width > 0 && rect.Height > 0
        && int64_t(rect.X) + rect.Width <= int64_t(width) && int64_t(rect.Y) + rect.Height <= int64_t(height);
}

void ImagingBitmap::AcquireLock(bool write)
{
    if (write) {
        writeLocked = true;
    } else {
        ++readLocks;
        SharedPixels::Offer(bytes);
    }
}

} // namespace gpu
