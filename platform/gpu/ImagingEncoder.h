#pragma once
// An encoder for one container (PNG, BMP, TIFF or JPEG) writing a single frame to a
// stream. The frame encodes; the encoder passes the encoded file to its stream and, on
// Commit, commits the stream.

#include "platform/gpu/WIC.h"

#include <vector>

namespace gpu {

class ImagingEncoder final : public Object<IWICBitmapEncoder> {
public:
    // The OpenCV file extension that selects the container's codec; null for other containers.
    static const char* CodecExtension(REFGUID container);

    explicit ImagingEncoder(const char* codecExtension);

    HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption cacheOption) override;
    HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override;
    HRESULT Commit() override;

    // Called by the committed frame with the whole encoded file.
    HRESULT StoreFrame(const std::vector<BYTE>& encoded);

private:
    enum class State { Fresh, Initialised, FrameCreated, FrameStored, Committed };

    const char* const codecExtension;
    State state = State::Fresh;
    ComPtr<IStream> stream;
};

} // namespace gpu
