/*
 * Loads images into GPU resources and binds the program and textures that draw them, either as a
 * masked blend of two or as a single result. Whether resultImage is empty decides between the two,
 * for the pixel program as well as for HasImage. The setters load first, then set geometry and
 * fade, and draw last.
 */
#include "controls/ImageViewComposite.h"

#include "graphics/ComHelpers.h"

using gpu::ComPtr;

// ---- Images -----------------------------------------------------------------------------

void CImageViewComposite::SetSourceImages(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask)
{
    ClearImage();
    LoadImageData(primary, primaryImage);
    LoadImageData(secondary, secondaryImage);
    LoadImageData(mask, maskImage);
    if (!primaryImage.IsComplete() || !secondaryImage.IsComplete() || !maskImage.IsComplete()) {
        ClearImage();
        return;
    }
    displayedMask = mask;
    SetImageGeometry();
    fade = 1.0f;
    // Must follow the geometry and the fade: the crossfade control's override sizes its surfaces
    // from the image and lowers the fade to 0.5.
    LoadImages();
    ShowImageFitted();
}

void CImageViewComposite::ShowResult(const cv::Mat& result)
{
    ClearImage();
    if (!LoadImageData(result, primaryImage)) {
        ClearImage();
        return;
    }
    // From here ShowsResult() is true, so this has to precede the draw for the simple program to
    // be chosen.
    resultImage = result;
    SetImageGeometry();
    fade = 1.0f;
    ShowImageFitted();
}

void CImageViewComposite::ReplaceResult(const cv::Mat& result)
{
    if (!ShowsResult())
        return;
    // Geometry is not set again, which is why the new result must have the old one's size.
    if (!LoadImageData(result, primaryImage)) {
        ClearImage();
        return;
    }
    resultImage = result;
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

void CImageViewComposite::SetFade(float value)
{
    fade = value;
    // The pixel program reads the fade set along with the pan, so the current pan is passed back
    // unchanged. At fade 0.25 a white mask pixel shows 0.75 primary and 0.25 secondary.
    SetPanOffsetFade(GetPanX(), GetPanY());
}

// ---- Hooks ------------------------------------------------------------------------------

void CImageViewComposite::OnImageCleared()
{
    secondaryImage.Release();
    maskImage.Release();
    // Drops only this control's reference to the shared pixels, and ends the result mode.
    resultImage.release();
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
    // A result is one image: the simple program shows its texels as they are.
    const ComPtr<ID3D11PixelShader> shader = ComPtr<ID3D11PixelShader>::Attach(
        ShowsResult() ? CGlobal::GetSimplePixelShader() : CGlobal::GetCrossfadePixelShader());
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
    // All three slots are set each time; an image without a view puts null in its slot instead of
    // leaving an earlier texture bound.
    context->PSSetShaderResources(0, 3, views);
}

bool CImageViewComposite::HasImage()
{
    return primaryImage.IsComplete() && (ShowsResult() || secondaryImage.IsComplete());
}

// Only the first value is used; `b` is left unwritten.
void CImageViewComposite::GetFadeValues(float* a, float* /*b*/)
{
    *a = fade;
}
