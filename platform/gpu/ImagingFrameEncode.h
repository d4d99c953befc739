#pragma once
// The one frame of an ImagingEncoder. It takes rows of 24-bit blue-green-red pixels and
// encodes them with OpenCV's codec for the container as soon as the last row arrives;
// rows handed over in a single call are encoded in place, without a copy.

#include "platform/gpu/ImagingEncoder.h"

#include <opencv2/core/mat.hpp>

#include <vector>

namespace gpu {

class ImagingFrameEncode final : public Object<IWICBitmapFrameEncode> {
public:
    ImagingFrameEncode(ImagingEncoder* encoder, const char* codecExtension);

    HRESULT Initialize(IPropertyBag2* options) override;
    HRESULT SetSize(UINT width, UINT height) override;
    HRESULT SetPixelFormat(WICPixelFormatGUID* format) override;
    HRESULT WritePixels(UINT lineCount, UINT stride, UINT bufferSize, BYTE* pixels) override;
    HRESULT Commit() override;

private:
    HRESULT CheckReadyForRows() const;
    HRESULT CheckRows(UINT lineCount, UINT stride, UINT bufferSize) const;
    void CollectRows(UINT lineCount, UINT stride, const BYTE* pixels);
    HRESULT Encode(const cv::Mat& image);

    const ComPtr<ImagingEncoder> encoder;
    const char* const codecExtension;
    bool initialised = false;
    bool formatSet = false;
    bool committed = false;
    UINT width = 0;
    UINT height = 0;
    UINT rowsWritten = 0;
    // Rows that came in parts, gathered until the image is complete.
    std::vector<BYTE> collected;
    std::vector<BYTE> encoded;
};

} // namespace gpu
