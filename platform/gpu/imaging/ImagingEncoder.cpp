/*
 * Drives one file from a fresh encoder to a finished target through a strict chain of states:
 * Initialize, CreateNewFrame, the frame's own commit, then Commit. Pixels arrive from the frame
 * through WriteFrame, which passes them to the stream together with the codec's extension;
 * FrameCommitted then opens the way for optional metadata and the final Commit. A call out of
 * order is answered with a WINCODEC error and leaves the state as it was.
 */
#include "platform/gpu/imaging/ImagingEncoder.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingFrameEncode.h"
#include "platform/gpu/imaging/PhotoMetadata.h"

#include <opencv2/core/mat.hpp>

#include <cstring>

namespace gpu {
namespace {

bool IsCacheOption(WICBitmapEncoderCacheOption option)
{
    return option == WICBitmapEncoderCacheInMemory || option == WICBitmapEncoderCacheTempFile
        || option == WICBitmapEncoderNoCache;
}

} // namespace

const char* ImagingEncoder::CodecExtension(REFGUID container)
{
    if (container == GUID_ContainerFormatPng)
        return ".png";
    if (container == GUID_ContainerFormatBmp)
        return ".bmp";
    if (container == GUID_ContainerFormatTiff)
        return ".tiff";
    if (container == GUID_ContainerFormatJpeg)
        return ".jpg";
    if (container == GUID_ContainerFormatOpenRaster)
        return ".ora";
    // The factory turns this null into WINCODEC_ERR_COMPONENTNOTFOUND, so an encoder it makes has
    // an extension to compare.
    return nullptr;
}

// Keeps the pointer, not a copy of the text, so the string must outlive the encoder; the literals
// from CodecExtension do.
ImagingEncoder::ImagingEncoder(const char* codecExtension) : codecExtension(codecExtension)
{
}

// The encoder writes into the stream's file itself, with no buffer between codec and disk,
// so it needs the factory's own stream type.
HRESULT ImagingEncoder::Initialize(IStream* target, WICBitmapEncoderCacheOption cacheOption)
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::Initialize"); FAILED(fault))
        return fault;
    // The cast also yields null for a null target, so one test refuses both that and a foreign
    // stream. The cache option is checked but not kept.
    auto* const fileStream = dynamic_cast<ImagingFileStream*>(target);
    if (!fileStream || !IsCacheOption(cacheOption))
        return E_INVALIDARG;
    if (state != State::Fresh)
        return WINCODEC_ERR_WRONGSTATE;
    stream = fileStream;
    state = State::Initialised;
    return S_OK;
}

HRESULT ImagingEncoder::CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options)
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::CreateNewFrame"); FAILED(fault))
        return fault;
    if (!frame)
        return E_INVALIDARG;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    // The state leaves Initialised with the first frame, so a second one is refused.
    if (state != State::Initialised)
        return WINCODEC_ERR_WRONGSTATE;
    auto* const created = new ImagingFrameEncode(this, std::strcmp(codecExtension, ".jpg") == 0);
    *frame = created;
    // The caller gets a counted reference of its own to the options and may skip them by passing
    // null.
    if (options)
        *options = created->NewOptionsReference();
    state = State::FrameCreated;
    return S_OK;
}

// Checks no state: it relies on being called by a frame, which exists only once Initialize has set
// the stream. The size is kept because WriteMetadata needs it after the image is gone. Layers are
// read here, so SetLayers must come before the frame's last rows; OpenRaster without them fails in
// the stream with WINCODEC_ERR_WRONGSTATE.
HRESULT ImagingEncoder::WriteFrame(const cv::Mat& image, const JpegSettings& jpeg)
{
    frameWidth = image.cols;
    frameHeight = image.rows;
    return stream->WriteImage(codecExtension, image, {jpeg, layers ? &*layers : nullptr});
}

void ImagingEncoder::FrameCommitted()
{
    state = State::FrameCommitted;
}

HRESULT ImagingEncoder::WriteMetadata(const PhotoMetadata& metadata)
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::WriteMetadata"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    // Metadata goes into the already encoded file, so it has to come after the frame's commit and
    // before the encoder's, which moves the file onto its target.
    if (state != State::FrameCommitted)
        return WINCODEC_ERR_WRONGSTATE;
    // BMP and OpenRaster have no place for a profile or camera data.
    if (std::strcmp(codecExtension, ".bmp") == 0 || IsOpenRaster())
        return S_OK;
    return stream->WriteMetadata(metadata, frameWidth, frameHeight);
}

HRESULT ImagingEncoder::SetLayers(const OpenRasterLayers& given)
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::SetLayers"); FAILED(fault))
        return fault;
    if (!IsOpenRaster())
        return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (state == State::FrameCommitted || state == State::Committed)
        return WINCODEC_ERR_WRONGSTATE;
    layers = given;
    return S_OK;
}

bool ImagingEncoder::KeepsSixteenBits() const
{
    return std::strcmp(codecExtension, ".png") == 0 || std::strcmp(codecExtension, ".tiff") == 0 || IsOpenRaster();
}

// Narrower than KeepsSixteenBits: TIFF and OpenRaster keep 16 bits but get three samples a pixel.
bool ImagingEncoder::TakesFourSamples() const
{
    return std::strcmp(codecExtension, ".png") == 0;
}

bool ImagingEncoder::IsOpenRaster() const
{
    return std::strcmp(codecExtension, ".ora") == 0;
}

HRESULT ImagingEncoder::Commit()
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::Commit"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state == State::Initialised || state == State::FrameCreated)
        return WINCODEC_ERR_FRAMEMISSING;
    if (state == State::Committed)
        return WINCODEC_ERR_WRONGSTATE;
    // A failure here leaves the state at FrameCommitted, so Commit can be called again.
    if (const HRESULT committed = stream->Commit(); FAILED(committed))
        return committed;
    state = State::Committed;
    return S_OK;
}

} // namespace gpu
