#pragma once
// An encoder for one container (PNG, BMP, TIFF, JPEG or OpenRaster) writing a single frame
// into the temporary file of its stream; its Commit puts that file in place.

#include "platform/gpu/imaging/ImagingFileStream.h"
#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/ImagingOraWriter.h"

#include <optional>

namespace cv {
class Mat;
}

namespace gpu {

class ImagingEncoder final : public Object<IWICBitmapEncoder> {
public:
    // The file extension that names the container's codec (".png", ...); null for other containers.
    static const char* CodecExtension(REFGUID container);

    explicit ImagingEncoder(const char* codecExtension);

    HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption cacheOption) override;
    HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override;
    HRESULT WriteMetadata(const PhotoMetadata& metadata) override;
    HRESULT SetLayers(const OpenRasterLayers& layers) override;
    HRESULT Commit() override;

    // Called by the frame with its complete image, then once more when it is committed.
    HRESULT WriteFrame(const cv::Mat& image, const JpegSettings& jpeg);
    // Whether the container is written at 16 bits a sample when its frame is given them.
    bool KeepsSixteenBits() const;
    // Whether the container's writer takes red, green, blue, alpha rows as they are.
    bool TakesFourSamples() const;
    void FrameCommitted();

private:
    bool IsOpenRaster() const;

    enum class State { Fresh, Initialised, FrameCreated, FrameCommitted, Committed };

    const char* const codecExtension;
    State state = State::Fresh;
    ComPtr<ImagingFileStream> stream;
    int frameWidth = 0;
    int frameHeight = 0;
    std::optional<OpenRasterLayers> layers;
};

} // namespace gpu
