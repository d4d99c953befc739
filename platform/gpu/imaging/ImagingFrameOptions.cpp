/*
 * Checks and stores the encoder options a caller writes into a frame's property bag. Write hands
 * the entries one by one to WriteOne, which matches each by name, checks its variant type and
 * value, and sets one field of the settings that Jpeg() returns. When the bag is not for JPEG,
 * every name is reported as not found.
 */
#include "platform/gpu/imaging/ImagingFrameOptions.h"

#include "platform/gpu/com/FaultInjection.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace gpu {
namespace {

constexpr const wchar_t* ImageQualityName = L"ImageQuality";
constexpr const wchar_t* SubsamplingName = L"JpegYCrCbSubsampling";

bool IsNamed(const PROPBAG2& name, const wchar_t* option)
{
    return name.pstrName && std::wcscmp(name.pstrName, option) == 0;
}

} // namespace

ImagingFrameOptions::ImagingFrameOptions(bool takesJpegOptions) : takesJpegOptions(takesJpegOptions)
{
}

HRESULT ImagingFrameOptions::Write(ULONG count, PROPBAG2* names, VARIANT* values)
{
    if (const HRESULT fault = TakeFault("IPropertyBag2::Write"); FAILED(fault))
        return fault;
    if (count > 0 && (!names || !values))
        return E_INVALIDARG;
    // Entries are applied in order and the first bad one ends the call, so those before it stay
    // applied.
    for (ULONG i = 0; i < count; ++i) {
        if (const HRESULT written = WriteOne(names[i], values[i]); FAILED(written))
            return written;
    }
    return S_OK;
}

HRESULT ImagingFrameOptions::WriteOne(const PROPBAG2& name, const VARIANT& value)
{
    if (takesJpegOptions && IsNamed(name, ImageQualityName)) {
        // The range test is negated so that a NaN, which fails both comparisons, is refused too.
        if (value.vt != VT_R4 || !(value.fltVal >= 0.0f && value.fltVal <= 1.0f))
            return E_INVALIDARG;
        // libjpeg's scale starts at 1: the lowest quality is the same at 0 and 0.01.
        jpeg.quality = std::max(MinJpegQuality, int(std::lround(value.fltVal * MaxJpegQuality)));
        return S_OK;
    }
    if (takesJpegOptions && IsNamed(name, SubsamplingName)) {
        if (value.vt != VT_UI1
            || (value.bVal != WICJpegYCrCbSubsampling420 && value.bVal != WICJpegYCrCbSubsampling444))
            return E_INVALIDARG;
        jpeg.fullChroma = value.bVal == WICJpegYCrCbSubsampling444;
        return S_OK;
    }
    return WINCODEC_ERR_PROPERTYNOTFOUND;
}

} // namespace gpu
