#include "platform/gpu/imaging/ImagingBitmap.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingBitmapLock.h"

#include <cstring>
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

// The bitmap's row stride for `width` pixels of `format`, or the failure of such a bitmap.
HRESULT CheckedStride(UINT width, UINT height, REFWICPixelFormatGUID format, UINT& bytesPerPixel, UINT& stride)
{
    if (width == 0 || height == 0)
        return E_INVALIDARG;
    bytesPerPixel = BytesPerPixel(format);
    if (bytesPerPixel == 0)
        return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // A lock reports its buffer size as a UINT, so the whole buffer must fit one.
    const uint64_t aligned = AlignedStride(width, bytesPerPixel);
    if (aligned * height > std::numeric_limits<UINT>::max())
        return WINCODEC_ERR_VALUEOVERFLOW;
    stride = static_cast<UINT>(aligned);
    return S_OK;
}

// Rows of `rowBytes` bytes from `source`, `sourceStride` apart, into `target`'s rows
// `stride` apart; one copy on every core when both are rows without gaps.
void CopyRowsOf(const BYTE* source, UINT sourceStride, UINT rowBytes, UINT rows, BYTE* target, UINT stride)
{
    if (sourceStride == rowBytes && stride == rowBytes) {
        CopyPixels(target, source, std::size_t(stride) * rows);
        return;
    }
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(target + std::size_t(row) * stride, source + std::size_t(row) * sourceStride, rowBytes);
}

} // namespace

HRESULT ImagingBitmap::Create(UINT width, UINT height, REFWICPixelFormatGUID format, IWICBitmap** bitmap)
{
    if (!bitmap)
        return E_INVALIDARG;
    UINT bytesPerPixel = 0;
    UINT stride = 0;
    if (const HRESULT hr = CheckedStride(width, height, format, bytesPerPixel, stride); FAILED(hr))
        return hr;
    SharedPixels bytes = SharedPixels::Allocate(std::size_t(height) * stride, true);
    if (!bytes)
        return E_OUTOFMEMORY;
    *bitmap = new ImagingBitmap(width, height, bytesPerPixel, stride, format, std::move(bytes));
    return S_OK;
}

HRESULT ImagingBitmap::CreateFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT sourceStride,
                                        UINT bufferSize, const BYTE* buffer, IWICBitmap** bitmap)
{
    if (!bitmap || !buffer)
        return E_INVALIDARG;
    UINT bytesPerPixel = 0;
    UINT stride = 0;
    if (const HRESULT hr = CheckedStride(width, height, format, bytesPerPixel, stride); FAILED(hr))
        return hr;
    const UINT rowBytes = width * bytesPerPixel;
    if (sourceStride < rowBytes || uint64_t(sourceStride) * (height - 1) + rowBytes > bufferSize)
        return E_INVALIDARG;
    const std::size_t total = std::size_t(height) * stride;
    SharedPixels bytes = sourceStride == stride ? SharedPixels::ListedAt(buffer, total) : SharedPixels();
    if (!bytes) {
        // Padding after each row's pixels is zero, as in a created bitmap.
        bytes = SharedPixels::Allocate(total, rowBytes != stride);
        if (!bytes)
            return E_OUTOFMEMORY;
        CopyRowsOf(buffer, sourceStride, rowBytes, height, bytes.Write(), stride);
        bytes.Settle(bytesPerPixel == 4); // as a bitmap written through a lock
    }
    *bitmap = new ImagingBitmap(width, height, bytesPerPixel, stride, format, std::move(bytes));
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
