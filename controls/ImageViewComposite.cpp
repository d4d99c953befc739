#include "controls/ImageViewComposite.h"

#include "controls/BlurSize.h"
#include "graphics/ComHelpers.h"
#include "graphics/ParallelBoxBlur.h"

#include <initializer_list>

using gpu::ComPtr;

namespace {

// Part of the peephole's rows that the other thread blurs while this one uploads the two
// photos; this thread blurs the rest after them. Two uploads take about as long as the blur
// of half the rows, so with three quarters on the other thread both finish together.
constexpr double ComposeUpperShare = 0.75;

} // namespace

// ---- Images -----------------------------------------------------------------------------

void CImageViewComposite::SetSourceImages(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask)
{
    ShowBlend(primary, secondary, mask, nullptr);
}

void CImageViewComposite::ShowBlend(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask,
                                    CParallelBoxBlur* maskBlur)
{
    ClearImage();
    LoadImageData(primary, primaryImage);
    LoadImageData(secondary, secondaryImage);
    if (maskBlur)
        maskBlur->Finish();
    LoadImageData(mask, maskImage);
    if (!primaryImage.IsComplete() || !secondaryImage.IsComplete() || !maskImage.IsComplete()) {
        ClearImage();
        return;
    }
    displayedMask = mask;
    SetImageGeometry();
    fade = 1.0f;
    LoadImages();
    ShowImageFitted();
}

void CImageViewComposite::ComposeResult(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& peephole,
                                        int blurPercent)
{
    sourceMask = peephole;
    maxBlurSize = imageview::MaxBlurSize(sourceMask.rows, sourceMask.cols);
    // cv::blur refuses an empty image; an empty mask then fails to load, which is logged.
    if (sourceMask.empty()) {
        blurredMask.release();
        SetSourceImages(primary, secondary, blurredMask);
        return;
    }
    // New pixels for the blur: the shown mask's texture may share the old ones, and an input
    // may be the old blur itself. The two photos do not wait for the blur: they are uploaded
    // while the other thread blurs its band of the mask.
    blurredMask.release();
    CParallelBoxBlur blur(sourceMask, blurredMask, imageview::BlurBoxSize(blurPercent, maxBlurSize),
                          ComposeUpperShare);
    ShowBlend(primary, secondary, blurredMask, &blur);
}

void CImageViewComposite::SetBlurSize(int percent)
{
    // A blend shown through a mask that no ComposeResult gave has nothing to blur again.
    if (!HasImage() || sourceMask.empty())
        return;
    BlurSourceMask(percent);
    if (!LoadImageData(blurredMask, maskImage)) {
        ClearImage();
        return;
    }
    displayedMask = blurredMask;
    DrawScene();
}

void CImageViewComposite::ReplaceSecondaryImage(const cv::Mat& secondary)
{
    if (!HasImage())
        return;
    if (!LoadImageData(secondary, secondaryImage)) {
        ClearImage();
        return;
    }
    DrawScene();
}

void CImageViewComposite::BlurSourceMask(int percent)
{
    // Always from the unblurred mask, into new pixels: the shown mask's texture may share
    // those of the old blur (memory kept from earlier blurs serves them without page faults).
    blurredMask.release();
    CParallelBoxBlur::Blur(sourceMask, blurredMask, imageview::BlurBoxSize(percent, maxBlurSize));
}

void CImageViewComposite::SetFade(float value)
{
    fade = value;
    SetPanOffsetFade(GetPanX(), GetPanY());
}

// ---- Hooks ------------------------------------------------------------------------------

void CImageViewComposite::OnImageCleared()
{
    secondaryImage.Release();
    maskImage.Release();
}

void CImageViewComposite::BindVertexShader()
{
    const ComPtr<ID3D11DeviceContext> context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    const ComPtr<ID3D11VertexShader> shader = ComPtr<ID3D11VertexShader>::Attach(CGlobal::GetDefaultVertexShader());
    if (context)
        context->VSSetShader(shader.Get(), nullptr, 0);
}

void CImageViewComposite::BindPixelShader()
{
    const ComPtr<ID3D11DeviceContext> context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    const ComPtr<ID3D11PixelShader> shader = ComPtr<ID3D11PixelShader>::Attach(CGlobal::GetCrossfadePixelShader());
    if (context)
        context->PSSetShader(shader.Get(), nullptr, 0);
}

void CImageViewComposite::BindShaderResources()
{
    const ComPtr<ID3D11DeviceContext> context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    if (!context)
        return;
    // t0 txPrimary, t1 txSecondary, t2 txMask.
    ID3D11ShaderResourceView* const views[] = {primaryImage.view.Get(), secondaryImage.view.Get(), maskImage.view.Get()};
    context->PSSetShaderResources(0, 3, views);
}

bool CImageViewComposite::HasImage()
{
    return primaryImage.IsComplete() && secondaryImage.IsComplete();
}

void CImageViewComposite::GetFadeValues(float* a, float* /*b*/)
{
    *a = fade;
}
