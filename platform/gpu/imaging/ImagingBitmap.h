#pragma once
// An in-memory bitmap of the imaging layer: one zero-initialised byte buffer, its
// pixel-format tag and the bookkeeping of the locks held on it. While locked for reading, its
// buffer is offered for sharing: a texture uploaded whole from it shares the buffer until
// either writes (SharedPixels).

#include "platform/gpu/imaging/WIC.h"
#include "platform/gpu/memory/SharedPixels.h"

namespace gpu {

class ImagingBitmap final : public Object<IWICBitmap> {
public:
    // Validates size and format; the buffer is allocated on creation.
    static HRESULT Create(UINT width, UINT height, REFWICPixelFormatGUID format, IWICBitmap** bitmap);
    // A bitmap of the pixels at `buffer` (rows `stride` bytes apart, `bufferSize` bytes in all):
    // it shares them when they are the whole of a listed fixed buffer in the bitmap's own
    // layout (SharedPixels::ListedAt), else it keeps a copy, settled as pixels written whole.
    static HRESULT CreateFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                    UINT bufferSize, const BYTE* buffer, IWICBitmap** bitmap);

    HRESULT GetSize(UINT* width, UINT* height) override;
    HRESULT GetPixelFormat(WICPixelFormatGUID* format) override;
    HRESULT Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override;

    // Called by a lock when it is released.
    void ReleaseLock(bool write);

private:
    ImagingBitmap(UINT width, UINT height, UINT bytesPerPixel, UINT stride, const GUID& format, SharedPixels bytes);

    bool Contains(const WICRect& rect) const;
    // Counts a lock the bitmap grants; one for reading offers the buffer for sharing.
    void AcquireLock(bool write);

    const UINT width;
    const UINT height;
    const UINT bytesPerPixel;
    const UINT stride;
    const GUID format;
    SharedPixels bytes;
    int readLocks = 0;
    bool writeLocked = false;
};

} // namespace gpu
