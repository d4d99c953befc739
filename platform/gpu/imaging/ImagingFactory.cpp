/*
 * Checks what it can at the door and leaves the work to the objects it makes: bitmap calls go on
 * to ImagingBitmap, while streams and encoders are created fresh and still need their own
 * Initialize calls. An encoder is later joined to a stream by its caller, not here. TakeFault
 * comes first in the methods, so an injected failure returns before an argument is looked at or an
 * object made.
 */
#include "platform/gpu/imaging/ImagingFactory.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingBitmap.h"
#include "platform/gpu/imaging/ImagingEncoder.h"
#include "platform/gpu/imaging/ImagingFileStream.h"

namespace gpu {
namespace {

bool IsCacheOption(WICBitmapCreateCacheOption option)
{
    return option == WICBitmapNoCache || option == WICBitmapCacheOnDemand || option == WICBitmapCacheOnLoad;
}

} // namespace

// A bitmap is one buffer of its own whatever the cache option: there is no source to
// cache from, so no option ever makes a second copy.
HRESULT ImagingFactory::CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format,
                                     WICBitmapCreateCacheOption option, IWICBitmap** bitmap)
{
    if (const HRESULT fault = TakeFault("IWICImagingFactory::CreateBitmap"); FAILED(fault))
        return fault;
    // The option is only checked to be one of the three known values; it is not passed on.
    if (!IsCacheOption(option))
        return E_INVALIDARG;
    return ImagingBitmap::Create(width, height, format, bitmap);
}

HRESULT ImagingFactory::CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                               UINT bufferSize, BYTE* buffer, IWICBitmap** bitmap)
{
    if (const HRESULT fault = TakeFault("IWICImagingFactory::CreateBitmapFromMemory"); FAILED(fault))
        return fault;
    return ImagingBitmap::CreateFromMemory(width, height, format, stride, bufferSize, buffer, bitmap);
}

HRESULT ImagingFactory::CreateStream(IWICStream** stream)
{
    if (const HRESULT fault = TakeFault("IWICImagingFactory::CreateStream"); FAILED(fault))
        return fault;
    if (!stream)
        return E_INVALIDARG;
    *stream = new ImagingFileStream;
    return S_OK;
}

// The second argument, a vendor preference, is ignored: a container has one encoder here. On
// failure the caller's pointer is left untouched.
HRESULT ImagingFactory::CreateEncoder(REFGUID container, const GUID*, IWICBitmapEncoder** encoder)
{
    if (const HRESULT fault = TakeFault("IWICImagingFactory::CreateEncoder"); FAILED(fault))
        return fault;
    if (!encoder)
        return E_INVALIDARG;
    const char* const codecExtension = ImagingEncoder::CodecExtension(container);
    if (!codecExtension)
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    *encoder = new ImagingEncoder(codecExtension);
    return S_OK;
}

} // namespace gpu
