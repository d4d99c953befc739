/*
 * Gathers one frame's rows, in a single call or many, and gives the encoder a complete image once
 * the last row is in. Initialize comes first, then SetSize and SetPixelFormat in either order,
 * then WritePixels until the height is reached, then Commit. Size and format fix the layout of a
 * row, so both are locked from the first row on. Encoding happens inside the WritePixels call that
 * completes the frame, which is therefore the one to report a codec or disk failure.
 */
#include "platform/gpu/imaging/ImagingFrameEncode.h"

#include "platform/gpu/com/FaultInjection.h"

#include <opencv2/core/mat.hpp>

#include <climits>
#include <new>

namespace gpu {
namespace {

// The widest frame any format allows (four 16-bit samples a pixel): the codecs take an int
// row length in bytes.
constexpr UINT LargestWidth = INT_MAX / 8;

bool IsDeepFormat(const WICPixelFormatGUID& format)
{
    return format == GUID_WICPixelFormat48bppRGB || format == GUID_WICPixelFormat48bppBGR
        || format == GUID_WICPixelFormat64bppRGBA;
}

bool IsFourSampleFormat(const WICPixelFormatGUID& format)
{
    return format == GUID_WICPixelFormat32bppRGBA || format == GUID_WICPixelFormat64bppRGBA;
}

// The format the frame takes when asked for `format`.
WICPixelFormatGUID AnsweredFormat(const WICPixelFormatGUID& format, bool deep, bool takesFourSamples)
{
    // With a 64-bit RGBA request, PNG answers the same format, TIFF answers 48-bit BGR because it
    // takes three samples, and JPEG answers 24-bit BGR because it also drops to 8 bits.
    if (IsFourSampleFormat(format) && takesFourSamples)
        return deep ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
    return deep ? GUID_WICPixelFormat48bppBGR : GUID_WICPixelFormat24bppBGR;
}

} // namespace

ImagingFrameEncode::ImagingFrameEncode(ImagingEncoder* encoder, bool takesJpegOptions)
    : encoder(encoder), options(ComPtr<ImagingFrameOptions>::Attach(new ImagingFrameOptions(takesJpegOptions)))
{
}

IPropertyBag2* ImagingFrameEncode::NewOptionsReference()
{
    options->AddRef();
    return options.Get();
}

HRESULT ImagingFrameEncode::Initialize(IPropertyBag2* bag)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::Initialize"); FAILED(fault))
        return fault;
    if (initialised)
        return WINCODEC_ERR_WRONGSTATE;
    // Only the bag handed out with this frame is accepted, compared by pointer. Its settings are
    // read at this moment; with a null bag they are not read at all.
    if (bag && bag != options.Get())
        return E_INVALIDARG;
    if (bag)
        jpeg = options->Jpeg();
    initialised = true;
    return S_OK;
}

HRESULT ImagingFrameEncode::SetSize(UINT newWidth, UINT newHeight)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::SetSize"); FAILED(fault))
        return fault;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (rowsReceived > 0 || committed)
        return WINCODEC_ERR_WRONGSTATE;
    if (newWidth == 0 || newHeight == 0)
        return E_INVALIDARG;
    // The codecs take int rows and columns and an int row length in bytes.
    if (newWidth > LargestWidth || newHeight > INT_MAX)
        return WINCODEC_ERR_VALUEOVERFLOW;
    width = newWidth;
    height = newHeight;
    return S_OK;
}

// The format is both request and answer: the caller must look at it afterwards and deliver rows in
// that layout, since no conversion happens here. A request for 48-bit RGB, for example, comes back
// as BGR or fewer bits.
HRESULT ImagingFrameEncode::SetPixelFormat(WICPixelFormatGUID* format)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::SetPixelFormat"); FAILED(fault))
        return fault;
    if (!format)
        return E_INVALIDARG;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (rowsReceived > 0 || committed)
        return WINCODEC_ERR_WRONGSTATE;
    // The codecs take blue-green-red rows, the order the offscreen read-back delivers; PNG's
    // also takes red-green-blue-alpha rows, the order the session's images hold.
    deep = IsDeepFormat(*format) && encoder->KeepsSixteenBits();
    *format = AnsweredFormat(*format, deep, encoder->TakesFourSamples());
    // Taken from the answer, not the request, so that ImageType matches the rows that will arrive.
    fourSamples = IsFourSampleFormat(*format);
    formatSet = true;
    return S_OK;
}

HRESULT ImagingFrameEncode::WritePixels(UINT lineCount, UINT stride, UINT bufferSize, BYTE* pixels)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::WritePixels"); FAILED(fault))
        return fault;
    if (const HRESULT ready = CheckReadyForRows(); FAILED(ready))
        return ready;
    if (lineCount == 0)
        return S_OK;
    if (!pixels)
        return E_INVALIDARG;
    if (const HRESULT rows = CheckRows(lineCount, stride, bufferSize); FAILED(rows))
        return rows;
    // A whole frame in one call is encoded straight from the caller's buffer, with its stride and
    // without a copy. The rows count as received before the write, so after a failure no more are
    // accepted.
    if (rowsReceived == 0 && lineCount == height) {
        rowsReceived = height;
        return WriteImage(pixels, stride);
    }
    try {
        CollectRows(lineCount, stride, pixels);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (rowsReceived < height)
        return S_OK;
    // Collected rows are packed, so the stride is the bare row length. It fits a UINT: SetSize
    // caps the width at INT_MAX / 8 and a pixel takes at most 8 bytes.
    const HRESULT result = WriteImage(collected.data(), width * BytesPerPixel());
    collected = {};
    return result;
}

HRESULT ImagingFrameEncode::Commit()
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::Commit"); FAILED(fault))
        return fault;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    // Written is set only by a successful WriteImage, so a frame that is short of rows or failed
    // to encode cannot be committed.
    if (!written || committed)
        return WINCODEC_ERR_WRONGSTATE;
    encoder->FrameCommitted();
    committed = true;
    return S_OK;
}

UINT ImagingFrameEncode::BytesPerPixel() const
{
    return UINT(CV_ELEM_SIZE(ImageType()));
}

int ImagingFrameEncode::ImageType() const
{
    // Gives 3 or 4 bytes a pixel at 8 bits a sample, and 6 or 8 at 16 bits.
    return CV_MAKETYPE(deep ? CV_16U : CV_8U, fourSamples ? 4 : 3);
}

HRESULT ImagingFrameEncode::CheckReadyForRows() const
{
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    // A zero height means no size was set, as SetSize refuses zero.
    if (height == 0 || !formatSet || rowsReceived == height || committed)
        return WINCODEC_ERR_WRONGSTATE;
    return S_OK;
}

HRESULT ImagingFrameEncode::CheckRows(UINT lineCount, UINT stride, UINT bufferSize) const
{
    if (lineCount > height - rowsReceived)
        return WINCODEC_ERR_CODECTOOMANYSCANLINES;
    const uint64_t rowBytes = uint64_t(width) * BytesPerPixel();
    if (stride < rowBytes)
        return E_INVALIDARG;
    // The last row needs no padding after it. With rows of 300 bytes, a stride of 304 and 10
    // lines, 304 * 9 + 300 = 3036 bytes are enough. The sum is made in 64 bits so that it cannot
    // wrap, and lineCount is at least 1 because WritePixels returns early on zero.
    if (bufferSize < uint64_t(stride) * (lineCount - 1) + rowBytes)
        return WINCODEC_ERR_INSUFFICIENTBUFFER;
    return S_OK;
}

void ImagingFrameEncode::CollectRows(UINT lineCount, UINT stride, const BYTE* pixels)
{
    const size_t rowBytes = size_t(width) * BytesPerPixel();
    // Asks for the whole frame at the first call, so running out of memory shows before a row is
    // counted and later calls need no larger buffer.
    collected.reserve(rowBytes * height);
    for (UINT line = 0; line < lineCount; ++line) {
        const BYTE* row = pixels + size_t(line) * stride;
        collected.insert(collected.end(), row, row + rowBytes);
    }
    rowsReceived += lineCount;
}

HRESULT ImagingFrameEncode::WriteImage(BYTE* rows, UINT stride)
{
    // The Mat only points at the rows, which must stay valid until WriteFrame returns. The int
    // casts lose nothing within the limits of SetSize.
    const HRESULT result =
        encoder->WriteFrame(cv::Mat(int(height), int(width), ImageType(), rows, stride), jpeg);
    written = SUCCEEDED(result);
    return result;
}

} // namespace gpu
