#pragma once
// The options bag of one frame (IPropertyBag2): the JPEG encoder's quality and chroma
// subsampling, which the frame takes when it is initialised with the bag.

#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/WIC.h"

namespace gpu {

class ImagingFrameOptions final : public Object<IPropertyBag2> {
public:
    // `takesJpegOptions`: the frame is a JPEG encoder's; other frames have no options.
    explicit ImagingFrameOptions(bool takesJpegOptions);

    HRESULT Write(ULONG count, PROPBAG2* names, VARIANT* values) override;

    const JpegSettings& Jpeg() const { return jpeg; }

private:
    HRESULT WriteOne(const PROPBAG2& name, const VARIANT& value);

    const bool takesJpegOptions;
    JpegSettings jpeg;
};

} // namespace gpu
