#pragma once
// The one frame of an ImagingEncoder. It takes rows of 24-bit (or 48-bit) blue-green-red
// pixels, or for PNG 32-bit (or 64-bit) red-green-blue-alpha ones, and has the encoder write
// the image as soon as the last row arrives; rows handed over in a single call are encoded in
// place, without a copy.

#include "platform/gpu/imaging/ImagingEncoder.h"
#include "platform/gpu/imaging/ImagingFrameOptions.h"

#include <vector>

namespace gpu {

class ImagingFrameEncode final : public Object<IWICBitmapFrameEncode> {
public:
    // `takesJpegOptions`: the encoder is JPEG's, whose frame has options.
    ImagingFrameEncode(ImagingEncoder* encoder, bool takesJpegOptions);

    // A new reference to the bag of this frame's options.
    IPropertyBag2* NewOptionsReference();

    HRESULT Initialize(IPropertyBag2* options) override;
    HRESULT SetSize(UINT width, UINT height) override;
    HRESULT SetPixelFormat(WICPixelFormatGUID* format) override;
    HRESULT WritePixels(UINT lineCount, UINT stride, UINT bufferSize, BYTE* pixels) override;
    HRESULT Commit() override;

private:
    UINT BytesPerPixel() const;
    int ImageType() const; // of the rows the codecs are given
    HRESULT CheckReadyForRows() const;
    HRESULT CheckRows(UINT lineCount, UINT stride, UINT bufferSize) const;
    void CollectRows(UINT lineCount, UINT stride, const BYTE* pixels);
    HRESULT WriteImage(BYTE* rows, UINT stride);

    const ComPtr<ImagingEncoder> encoder;
    const ComPtr<ImagingFrameOptions> options;
    JpegSettings jpeg; // as the options were when the frame was initialised
    bool initialised = false;
    bool formatSet = false;
    bool deep = false; // 16 bits a sample
    bool fourSamples = false; // red, green, blue, alpha rows
    bool written = false;
    bool committed = false;
    UINT width = 0;
    UINT height = 0;
    UINT rowsReceived = 0;
    // Rows that came in parts, gathered until the image is complete.
    std::vector<BYTE> collected;
};

} // namespace gpu
