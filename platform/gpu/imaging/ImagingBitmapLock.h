#pragma once
// A lock on a rectangle of an ImagingBitmap: hands out the bytes in place and keeps the
// bitmap alive; releasing it frees the bitmap for other locks.

#include "platform/gpu/imaging/ImagingBitmap.h"

namespace gpu {

class ImagingBitmapLock final : public Object<IWICBitmapLock> {
public:
    // bitmap has already granted the lock; size runs from data to the rectangle's last byte.
    ImagingBitmapLock(ImagingBitmap* bitmap, bool write, UINT width, UINT height, UINT stride, UINT size,
                      BYTE* data);

    HRESULT GetSize(UINT* width, UINT* height) override;
    HRESULT GetStride(UINT* stride) override;
    HRESULT GetDataPointer(UINT* size, WICInProcPointer* data) override;

private:
    ~ImagingBitmapLock() override;

    const ComPtr<ImagingBitmap> bitmap;
    const bool write;
    const UINT width;
    const UINT height;
    const UINT stride;
    const UINT size;
    BYTE* const data;
};

} // namespace gpu
