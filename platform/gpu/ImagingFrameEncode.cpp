/*
 * Turns rows of 24-bit pixels into one encoded image held in memory and hands the bytes to the
 * encoder on Commit. Initialize comes first, then SetSize and SetPixelFormat in either order, then
 * WritePixels until rowsWritten reaches height, then Commit. A call out of that order fails with
 * an error code and changes nothing. Each of these calls asks TakeFault first, so an injected
 * failure also leaves the state as it was.
 */
#include "platform/gpu/ImagingFrameEncode.h"

#include "platform/gpu/FaultInjection.h"

#include <opencv2/imgcodecs.hpp>

#include <climits>
#include <new>

namespace gpu {
namespace {

constexpr UINT BytesPerPixel = 3;

} // namespace

ImagingFrameEncode::ImagingFrameEncode(ImagingEncoder* encoder, const char* codecExtension)
    : encoder(encoder), codecExtension(codecExtension)
{
}

HRESULT ImagingFrameEncode::Initialize(IPropertyBag2*)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::Initialize"); FAILED(fault))
        return fault;
    if (initialised)
        return WINCODEC_ERR_WRONGSTATE;
    initialised = true;
    return S_OK;
}

HRESULT ImagingFrameEncode::SetSize(UINT newWidth, UINT newHeight)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::SetSize"); FAILED(fault))
        return fault;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    // Rows already gathered are packed for the current width, so the size is frozen once the first
    // row is in. Until then it may be set again.
    if (rowsWritten > 0 || committed)
        return WINCODEC_ERR_WRONGSTATE;
    // A height of zero stands for "size not set" in CheckReadyForRows and Commit, so it can't be
    // accepted here.
    if (newWidth == 0 || newHeight == 0)
        return E_INVALIDARG;
    // The codecs take int rows and columns and an int row length in bytes.
    if (newWidth > INT_MAX / BytesPerPixel || newHeight > INT_MAX)
        return WINCODEC_ERR_VALUEOVERFLOW;
    width = newWidth;
    height = newHeight;
    return S_OK;
}

// The caller's requested format is overwritten rather than rejected, so callers must read it back
// and deliver their rows in that layout.
HRESULT ImagingFrameEncode::SetPixelFormat(WICPixelFormatGUID* format)
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::SetPixelFormat"); FAILED(fault))
        return fault;
    if (!format)
        return E_INVALIDARG;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (rowsWritten > 0 || committed)
        return WINCODEC_ERR_WRONGSTATE;
    // The codecs take blue-green-red rows, the order the offscreen read-back delivers.
    *format = GUID_WICPixelFormat24bppBGR;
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
    if (rowsWritten == 0 && lineCount == height) {
        // Counted before encoding, so a failed encode can't be retried: further rows are refused
        // as too many.
        rowsWritten = height;
        return Encode(cv::Mat(int(height), int(width), CV_8UC3, pixels, stride));
    }
    try {
        CollectRows(lineCount, stride, pixels);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // S_OK here means only that the rows were stored; an encoding error shows up in the call that
    // delivers the last row.
    if (rowsWritten < height)
        return S_OK;
    const HRESULT result = Encode(cv::Mat(int(height), int(width), CV_8UC3, collected.data()));
    collected = {};
    return result;
}

HRESULT ImagingFrameEncode::Commit()
{
    if (const HRESULT fault = TakeFault("IWICBitmapFrameEncode::Commit"); FAILED(fault))
        return fault;
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    // An encode that failed and left no bytes is caught here by the empty buffer, although all
    // rows were counted.
    if (committed || height == 0 || rowsWritten < height || encoded.empty())
        return WINCODEC_ERR_WRONGSTATE;
    const HRESULT stored = encoder->StoreFrame(encoded);
    encoded = {};
    // Set even when StoreFrame fails, so a second Commit gets a wrong-state error.
    committed = true;
    return stored;
}

HRESULT ImagingFrameEncode::CheckReadyForRows() const
{
    if (!initialised)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (height == 0 || !formatSet || committed)
        return WINCODEC_ERR_WRONGSTATE;
    return S_OK;
}

HRESULT ImagingFrameEncode::CheckRows(UINT lineCount, UINT stride, UINT bufferSize) const
{
    // rowsWritten never exceeds height, so the unsigned subtraction can't wrap.
    if (lineCount > height - rowsWritten)
        return WINCODEC_ERR_CODECTOOMANYSCANLINES;
    const uint64_t rowBytes = uint64_t(width) * BytesPerPixel;
    if (stride < rowBytes)
        return E_INVALIDARG;
    // The last row needs no padding: 4 rows of 5 pixels at stride 16 need 16 * 3 + 15 = 63 bytes.
    // lineCount must not be zero here, which WritePixels ensures.
    if (bufferSize < uint64_t(stride) * (lineCount - 1) + rowBytes)
        return WINCODEC_ERR_INSUFFICIENTBUFFER;
    return S_OK;
}

void ImagingFrameEncode::CollectRows(UINT lineCount, UINT stride, const BYTE* pixels)
{
    const size_t rowBytes = size_t(width) * BytesPerPixel;
    // Reserving the whole image up front means the inserts below never reallocate, so running out
    // of memory can only happen before a row is added.
    collected.reserve(rowBytes * height);
    for (UINT line = 0; line < lineCount; ++line) {
        const BYTE* row = pixels + size_t(line) * stride;
        collected.insert(collected.end(), row, row + rowBytes);
    }
    rowsWritten += lineCount;
}

HRESULT ImagingFrameEncode::Encode(const cv::Mat& image)
{
    try {
        return cv::imencode(codecExtension, image, encoded) ? S_OK : E_FAIL;
    } catch (const cv::Exception&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace gpu
