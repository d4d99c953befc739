/*
 * Creates a GPU texture to draw into and reads its pixels back to the CPU as tightly packed 8-bit
 * B, G, R. Since the render texture has no CPU access, each read goes through a second, staging
 * texture: copy, map, convert, unmap. The constructor sets valid only once both textures and the
 * view exist, and GetPixelData refuses to run without it.
 */
#include "graphics/OffscreenRenderer.h"

#include "graphics/Global.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace {

D3D11_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess)
{
    // One mip level, one array slice and one sample per pixel. Both textures take their size and
    // format from here because CopyResource needs them to match.
    return D3D11_TEXTURE2D_DESC{width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, usage, bindFlags,
                                cpuAccess, 0};
}

} // namespace

// The pointers start null so that the destructor can tell what was created when a failure returns
// early.
COffscreenRenderer::COffscreenRenderer(unsigned width, unsigned height)
    : valid(false),
      width(width),
      height(height),
      renderTexture(nullptr),
      stagingTexture(nullptr),
      renderTargetView(nullptr)
{
    const gpu::ComPtr<ID3D11Device> device = gpu::ComPtr<ID3D11Device>::Attach(CGlobal::GetD3DDevice());
    if (!device) {
        CGlobal::LogMessage("COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() failed", LogError);
        return;
    }
    const D3D11_TEXTURE2D_DESC renderDesc =
        TextureDesc(width, height, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0);
    HRESULT hr = device->CreateTexture2D(&renderDesc, nullptr, &renderTexture);
    if (FAILED(hr)) {
        CGlobal::LogMessage("COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() failed", LogError,
                            hr);
        return;
    }
    D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    viewDesc.Texture2D.MipSlice = 0;
    hr = device->CreateRenderTargetView(renderTexture, &viewDesc, &renderTargetView);
    if (FAILED(hr)) {
        CGlobal::LogMessage("COffscreenRenderer::COffscreenRenderer() - call to CreateRenderTargetView() failed",
                            LogError, hr);
        return;
    }
    // A staging texture can't be bound to the pipeline, hence no bind flags.
    const D3D11_TEXTURE2D_DESC stagingDesc = TextureDesc(width, height, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    hr = device->CreateTexture2D(&stagingDesc, nullptr, &stagingTexture);
    if (FAILED(hr)) {
        CGlobal::LogMessage(
            "COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() failed (readable texture)",
            LogError, hr);
        return;
    }
    valid = true;
}

COffscreenRenderer::~COffscreenRenderer()
{
    if (renderTargetView)
        renderTargetView->Release();
    if (stagingTexture)
        stagingTexture->Release();
    if (renderTexture)
        renderTexture->Release();
}

bool COffscreenRenderer::GetPixelData(unsigned char* buffer, size_t bufferSize)
{
    // Widening width first keeps the product from wrapping at 32 bits. At 3 bytes a pixel, 640 x
    // 480 needs 921600 bytes.
    const uint64_t needed = uint64_t{width} * height * 3;
    if (!buffer || bufferSize < needed) {
        CGlobal::LogMessage("COffscreenRenderer::GetPixelData() - buffer too small for requested data", LogError);
        return false;
    }
    if (!valid) {
        CGlobal::LogMessage("COffscreenRenderer::GetPixelData() - attempted to call when not valid", LogError);
        return false;
    }
    const gpu::ComPtr<ID3D11DeviceContext> context =
        gpu::ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    if (!context) {
        CGlobal::LogMessage("COffscreenRenderer::GetPixelData() - unable to map to the staging texture", LogError);
        return false;
    }
    // The copy is only queued here; Map, called without the do-not-wait flag, blocks until the GPU
    // has finished it.
    context->CopyResource(stagingTexture, renderTexture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT hr = context->Map(stagingTexture, 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(hr)) {
        CGlobal::LogMessage("COffscreenRenderer::GetPixelData() - unable to map to the staging texture", LogError, hr);
        return false;
    }
    // One pass over the mapped rows, honouring their pitch; alpha is dropped.
    const cv::Mat source(static_cast<int>(height), static_cast<int>(width), CV_8UC4, mapped.pData, mapped.RowPitch);
    // Wraps the caller's buffer with no row padding. Its size and type already match the
    // conversion's result, so cvtColor writes straight into it instead of allocating.
    cv::Mat target(static_cast<int>(height), static_cast<int>(width), CV_8UC3, buffer);
    cv::cvtColor(source, target, cv::COLOR_RGBA2BGR);
    // Only after the conversion, since source points into the mapped memory.
    context->Unmap(stagingTexture, 0);
    return true;
}
