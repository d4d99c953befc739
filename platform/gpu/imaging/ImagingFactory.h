/*
 * Declares the starting point for callers that need imaging objects. Results come back through the
 * last parameter, with the HRESULT telling whether it was filled. The class adds no fields, so its
 * calls need no particular order.
 */
#pragma once
// The imaging factory: makes bitmaps, file streams and encoders.

#include "platform/gpu/imaging/WIC.h"

namespace gpu {

class ImagingFactory final : public Object<IWICImagingFactory> {
public:
    HRESULT CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption option,
                         IWICBitmap** bitmap) override;
    HRESULT CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride, UINT bufferSize,
                                   BYTE* buffer, IWICBitmap** bitmap) override;
    HRESULT CreateStream(IWICStream** stream) override;
    HRESULT CreateEncoder(REFGUID container, const GUID* vendor, IWICBitmapEncoder** encoder) override;
};

} // namespace gpu
