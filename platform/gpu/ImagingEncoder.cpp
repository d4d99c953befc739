/*
 * Moves one state forward from Fresh to Committed, and each step checks it before acting.
 * Initialize keeps the stream, CreateNewFrame hands out a frame tied to this encoder, StoreFrame
 * passes the encoded bytes to the stream, and Commit finishes it. A call out of order returns a
 * WINCODEC error and leaves the state as it was.
 */
#include "platform/gpu/ImagingEncoder.h"

#include "platform/gpu/FaultInjection.h"
#include "platform/gpu/ImagingFrameEncode.h"

#include <algorithm>

namespace gpu {
namespace {

bool IsCacheOption(WICBitmapEncoderCacheOption option)
{
    return option == WICBitmapEncoderCacheInMemory || option == WICBitmapEncoderCacheTempFile
        || option == WICBitmapEncoderNoCache;
}

// IStream::Write takes at most a ULONG at a time.
constexpr size_t WriteChunk = size_t{1} << 30;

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
    return nullptr;
}

// Keeps the pointer, not a copy, so the string must outlive the encoder; the literals from
// CodecExtension do.
ImagingEncoder::ImagingEncoder(const char* codecExtension) : codecExtension(codecExtension)
{
}

HRESULT ImagingEncoder::Initialize(IStream* target, WICBitmapEncoderCacheOption cacheOption)
{
    if (const HRESULT fault = TakeFault("IWICBitmapEncoder::Initialize"); FAILED(fault))
        return fault;
    if (!target || !IsCacheOption(cacheOption))
        return E_INVALIDARG;
    if (state != State::Fresh)
        return WINCODEC_ERR_WRONGSTATE;
    stream = target;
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
    // An encoder gives out one frame: a second call finds FrameCreated and stops here.
    if (state != State::Initialised)
        return WINCODEC_ERR_WRONGSTATE;
    *frame = new ImagingFrameEncode(this, codecExtension);
    if (options)
        *options = nullptr;
    state = State::FrameCreated;
    return S_OK;
}

HRESULT ImagingEncoder::StoreFrame(const std::vector<BYTE>& encoded)
{
    if (state != State::FrameCreated)
        return WINCODEC_ERR_WRONGSTATE;
    // 2.5 GiB goes out as chunks of 1, 1 and 0.5 GiB. An empty vector writes nothing and still
    // counts as stored.
    for (size_t offset = 0; offset < encoded.size(); offset += WriteChunk) {
        const auto chunk = static_cast<ULONG>(std::min(WriteChunk, encoded.size() - offset));
        // On failure the state stays FrameCreated, so Commit then reports a missing frame.
        if (const HRESULT written = stream->Write(encoded.data() + offset, chunk, nullptr); FAILED(written))
            return written;
    }
    state = State::FrameStored;
    return S_OK;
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
    const HRESULT committed = stream->Commit(STGC_DEFAULT);
    // Set even when the stream's commit fails, so a second Commit returns WINCODEC_ERR_WRONGSTATE.
    state = State::Committed;
    return committed;
}

} // namespace gpu
