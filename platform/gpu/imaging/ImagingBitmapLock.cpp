/*
 * Carries one granted lock on a bitmap: the rectangle's size, stride and bytes are fixed at
 * construction, the getters only report them, and destruction gives the lock back.
 */
#include "platform/gpu/imaging/ImagingBitmapLock.h"

#include "platform/gpu/com/FaultInjection.h"

namespace gpu {

ImagingBitmapLock::ImagingBitmapLock(ImagingBitmap* bitmap, bool write, UINT width, UINT height, UINT stride,
                                     UINT size, BYTE* data)
    : bitmap(bitmap), write(write), width(width), height(height), stride(stride), size(size), data(data)
{
}

ImagingBitmapLock::~ImagingBitmapLock()
{
    // Members are destroyed after this body, so the bitmap is still alive here. The mode must be
    // the one granted, as it picks which lock state is undone.
    bitmap->ReleaseLock(write);
}

HRESULT ImagingBitmapLock::GetSize(UINT* widthOut, UINT* heightOut)
{
    if (const HRESULT fault = TakeFault("IWICBitmapLock::GetSize"); FAILED(fault))
        return fault;
    if (!widthOut || !heightOut)
        return E_INVALIDARG;
    *widthOut = width;
    *heightOut = height;
    return S_OK;
}

HRESULT ImagingBitmapLock::GetStride(UINT* strideOut)
{
    if (const HRESULT fault = TakeFault("IWICBitmapLock::GetStride"); FAILED(fault))
        return fault;
    if (!strideOut)
        return E_INVALIDARG;
    *strideOut = stride;
    return S_OK;
}

// The size leaves out the gap after the last row: 10 x 3 pixels of 4 bytes at stride 400 give 400
// * 2 + 40 = 840.
HRESULT ImagingBitmapLock::GetDataPointer(UINT* sizeOut, WICInProcPointer* dataOut)
{
    if (const HRESULT fault = TakeFault("IWICBitmapLock::GetDataPointer"); FAILED(fault))
        return fault;
    if (!sizeOut || !dataOut)
        return E_INVALIDARG;
    *sizeOut = size;
    *dataOut = data;
    return S_OK;
}

} // namespace gpu
