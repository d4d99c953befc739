// Result export of CImageViewBase: what the control shows, rendered off screen at the
// image's own size and encoded by the file name's extension.

#include "controls/ImageFileType.h"
#include "controls/ImageViewBase.h"
#include "controls/ResultFileOptions.h"
#include "graphics/ComHelpers.h"
#include "graphics/OffscreenRenderer.h"
#include "platform/base/FileFailure.h"
#include "platform/base/NativePath.h"
#include "platform/gpu/imaging/PhotoMetadata.h"
#include "platform/gpu/memory/PixelMemory.h"

#include <QString>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

using gpu::ComPtr;

namespace {

constexpr UINT FullScreenQuadVertexCount = 6;
constexpr UINT BytesPerResultPixel = 3; // blue, green, red

// The container of a file type; null for none.
const GUID* ContainerFormat(imageview::ImageFileType type)
{
    switch (type) {
    case imageview::ImageFileType::Tiff: return &GUID_ContainerFormatTiff;
    case imageview::ImageFileType::Bmp: return &GUID_ContainerFormatBmp;
    case imageview::ImageFileType::Png: return &GUID_ContainerFormatPng;
    case imageview::ImageFileType::Jpeg: return &GUID_ContainerFormatJpeg;
    case imageview::ImageFileType::OpenRaster: return &GUID_ContainerFormatOpenRaster;
    case imageview::ImageFileType::None: break;
    }
    return nullptr;
}

// Checks one encoding step: a failure is logged, kept for the caller and ends the save.
bool Succeeded(HRESULT hr, const char* message, HRESULT* failure)
{
    if (SUCCEEDED(hr))
        return true;
    LogFailure(message, hr);
    if (failure)
        *failure = hr;
    return false;
}

// The JPEG encoder's quality, and its chroma subsampling, which follows from the quality.
HRESULT WriteJpegOptions(IPropertyBag2* options, int jpegQuality)
{
    PROPBAG2 names[2] = {{const_cast<LPOLESTR>(L"ImageQuality")}, {const_cast<LPOLESTR>(L"JpegYCrCbSubsampling")}};
    VARIANT values[2]{};
    values[0].vt = VT_R4;
    values[0].fltVal = FLOAT(jpegQuality) / imageview::MaxJpegQuality;
    values[1].vt = VT_UI1;
    values[1].bVal = jpegQuality >= imageview::FullChromaJpegQuality ? WICJpegYCrCbSubsampling444
                                                                      : WICJpegYCrCbSubsampling420;
    return options->Write(2, names, values);
}

// The format to ask the encoder for: `image`'s own for R, G, B, A (which the PNG encoder takes
// as they are), else blue, green, red rows of its depth.
WICPixelFormatGUID RequestedFormat(const cv::Mat& image)
{
    const bool deep = image.depth() == CV_16U;
    if (image.channels() == 4)
        return deep ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
    return deep ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppRGB;
}

// The OpenCV type of rows in the encoder's answered `format`.
int RowType(const WICPixelFormatGUID& format)
{
    if (format == GUID_WICPixelFormat64bppRGBA)
        return CV_16UC4;
    if (format == GUID_WICPixelFormat32bppRGBA)
        return CV_8UC4;
    return format == GUID_WICPixelFormat48bppBGR ? CV_16UC3 : CV_8UC3;
}

// `image` (B, G, R or R, G, B, A; 8 or 16 bits) as the tightly packed rows of `type` the
// encoder takes: rows of that layout are handed over as they are, others converted into pixel
// memory (what an earlier image freed serves it).
cv::Mat EncoderRows(const cv::Mat& image, int type, std::unique_ptr<BYTE, gpu::PixelsDeleter>& memory)
{
    if (image.type() == type && image.isContinuous())
        return image;
    memory.reset(static_cast<BYTE*>(gpu::AllocatePixels(image.total() * CV_ELEM_SIZE(type))));
    cv::Mat rows(image.size(), type, memory.get());
    // 16-bit samples saved in an 8-bit file keep their high byte's worth, rounded.
    const double scale = image.depth() == CV_16U && CV_MAT_DEPTH(type) == CV_8U ? 1.0 / 257 : 1.0;
    cv::Mat ordered = image;
    if (image.channels() == 4 && CV_MAT_CN(type) == 3)
        cv::cvtColor(image, scale == 1.0 ? rows : ordered, cv::COLOR_RGBA2BGR);
    if (image.channels() == CV_MAT_CN(type) || scale != 1.0)
        ordered.convertTo(rows, type, scale);
    return rows;
}

// Writes `image` through the imaging encoder, at 16 bits a sample when the image has them and
// the container keeps them. The stream replaces the file at `path` only when the encoder
// commits, so a failed save leaves an existing file as it was.
bool EncodeImageFile(IWICImagingFactory* factory, const GUID& container, const char* path, const cv::Mat& image,
                     const imageview::ResultFileOptions& options, HRESULT* failure)
{
    ComPtr<IWICBitmapEncoder> encoder;
    HRESULT hr = factory->CreateEncoder(container, nullptr, &encoder);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to CreateEncoder() failed", failure))
        return false;
    ComPtr<IWICStream> stream;
    hr = factory->CreateStream(&stream);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to CreateStream() failed", failure))
        return false;
    const std::wstring widePath = base::WidePath(base::PathFromNative(path));
    hr = stream->InitializeFromFilename(widePath.c_str(), GENERIC_WRITE);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to InitializeFromFilename() failed", failure))
        return false;
    hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to Initialize() failed", failure))
        return false;
    // A layered file is made of the merge; what a control shows is one layer only.
    if (container == GUID_ContainerFormatOpenRaster) {
        hr = options.layers ? encoder->SetLayers(*options.layers) : WINCODEC_ERR_WRONGSTATE;
        if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to SetLayers() failed", failure))
            return false;
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> frameOptions;
    hr = encoder->CreateNewFrame(&frame, &frameOptions);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to CreateNewFrame() failed", failure))
        return false;
    if (container == GUID_ContainerFormatJpeg) {
        hr = WriteJpegOptions(frameOptions.Get(), options.jpegQuality);
        if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to pPropertybag->Write() failed", failure))
            return false;
    }
    hr = frame->Initialize(frameOptions.Get());
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->Initialize() failed", failure))
        return false;
    hr = frame->SetSize(UINT(image.cols), UINT(image.rows));
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to SetSize() failed", failure))
        return false;
    // The encoder answers with the format it takes (blue, green, red rows, as read back, or
    // for PNG the image's R, G, B, A).
    WICPixelFormatGUID format = RequestedFormat(image);
    hr = frame->SetPixelFormat(&format);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to SetPixelFormat() failed", failure))
        return false;
    std::unique_ptr<BYTE, gpu::PixelsDeleter> converted;
    const cv::Mat rows = EncoderRows(image, RowType(format), converted);
    const UINT stride = UINT(rows.step[0]);
    hr = frame->WritePixels(UINT(rows.rows), stride, stride * UINT(rows.rows), rows.data);
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->WritePixels() failed", failure))
        return false;
    hr = frame->Commit();
    if (!Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to pBitmapFrame->Commit() failed", failure))
        return false;
    // Pixels without the photo's metadata are still worth keeping.
    if (options.metadata && !options.metadata->IsEmpty()) {
        hr = encoder->WriteMetadata(*options.metadata);
        if (FAILED(hr))
            LogFailure("CImageViewBase::SaveImage() - metadata not written, call to WriteMetadata() failed", hr);
    }
    hr = encoder->Commit();
    return Succeeded(hr, "CImageViewBase::SaveImage() - image not saved, call to pEncoder->Commit() failed", failure);
}

} // namespace

QString CImageViewBase::SaveFailureText(HRESULT failure)
{
    if (failure == E_INVALIDARG)
        return QStringLiteral("unsupported file type: the name must end in .png, .bmp, .tif, .jpg or .ora");
    return base::FailureReason(failure);
}

namespace {

// The encoder's container for `path`, or null after the failure was logged and kept.
const GUID* ContainerForPath(const char* path, HRESULT* failure)
{
    const GUID* container = ContainerFormat(imageview::ImageFileTypeFromName(path));
    if (!container) {
        if (failure)
            *failure = E_INVALIDARG;
        LogFailure("CImageViewBase::SaveImage() - unable to continue - cannot determine a valid output format from "
                   "given filename");
    }
    return container;
}

bool EncodeRows(const GUID& container, const char* path, const cv::Mat& image,
                const imageview::ResultFileOptions& options, HRESULT* failure)
{
    const ComPtr<IWICImagingFactory> factory = ComPtr<IWICImagingFactory>::Attach(CGlobal::GetWICFactory());
    if (!factory) {
        LogFailure("CImageViewBase::SaveImage() - image not saved, GetWICFactory() returned NULL");
        return false;
    }
    return EncodeImageFile(factory.Get(), container, path, image, options, failure);
}

} // namespace

bool CImageViewBase::SaveImageFile(const cv::Mat& image, const char* path, const imageview::ResultFileOptions& options,
                                   HRESULT* failure)
{
    if (failure)
        *failure = E_FAIL;
    const GUID* container = ContainerForPath(path, failure);
    if (!container)
        return false;
    return EncodeRows(*container, path, image, options, failure);
}

bool CImageViewBase::SaveImage(const char* path, const imageview::ResultFileOptions& options, HRESULT* failure)
{
    // Until a step says otherwise, the failure is one of the renderer or the read-back.
    if (failure)
        *failure = E_FAIL;
    const GUID* container = ContainerForPath(path, failure);
    if (!container)
        return false;
    COffscreenRenderer renderer(GetImageWidth(), GetImageHeight());
    const ComPtr<ID3D11DeviceContext> context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    if (!renderer.IsValid() || !context) {
        LogFailure("CImageViewBase::SaveImage() - image not saved, failed to create a valid COffscreenRenderer");
        return false;
    }

    // The full-screen quad ignores world, projection and pan, so the image fills the target
    // exactly; the pixel program still reads the fade of the last SetPanOffsetFade.
    ID3D11RenderTargetView* const targets[] = {renderer.GetRenderTargetView()};
    context->OMSetRenderTargets(1, targets, nullptr);
    BindCommonState();
    const D3D11_VIEWPORT imageViewport{0.0f, 0.0f, FLOAT(GetImageWidth()), FLOAT(GetImageHeight()), 0.0f, 1.0f};
    context->RSSetViewports(1, &imageViewport);
    const ComPtr<ID3D11VertexShader> quadShader =
        ComPtr<ID3D11VertexShader>::Attach(CGlobal::GetFullScreenQuadVertexShader());
    context->VSSetShader(quadShader.Get(), nullptr, 0);
    BindPixelShader();
    BindShaderResources();
    context->Draw(FullScreenQuadVertexCount, 0);
    context->Flush();

    // The read-back writes every byte, so the buffer needs no fill of its own. It is pixel
    // memory: what an earlier image freed serves it, where the heap would grow by its size.
    const size_t size = size_t(GetImageWidth()) * GetImageHeight() * BytesPerResultPixel;
    const std::unique_ptr<BYTE, gpu::PixelsDeleter> pixels(static_cast<BYTE*>(gpu::AllocatePixels(size)));
    const bool readBack = renderer.GetPixelData(pixels.get(), size);
    DrawScene(); // the window's own target, viewport and frame again
    if (!readBack)
        return false;
    return EncodeRows(*container, path, cv::Mat(int(GetImageHeight()), int(GetImageWidth()), CV_8UC3, pixels.get()),
                      options, failure);
}
