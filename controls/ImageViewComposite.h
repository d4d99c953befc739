#pragma once
// The image control that blends two images through a mask on the GPU: each shown pixel is
// primary x (1 - m x f) + secondary x (m x f), with m the mask's red channel and f the fade.
// It shows the final result, an image composed before (compose/), and is the base of the
// crossfade control, which blends through the merge's validity mask at the slider's fade.

#include "controls/ImageViewBase.h"

#include <opencv2/core/mat.hpp>

class CImageViewComposite : public CImageViewBase {
public:
    CImageViewComposite() = default;

    // Shows `primary` blended with `secondary` through `mask` (all 8-bit and of the primary's
    // size: the photos B, G, R or R, G, B, A, the mask 1 channel; 255 selects the secondary),
    // fitted, at fade 1 (the crossfade control: 0.5). The mask's pixels are shared, not
    // copied. A failed load leaves the control empty.
    void SetSourceImages(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask);
    // Primary and secondary image are both shown (the mask is not asked for), or a result.
    bool HasImage() override;
    // Shows `result` (8-bit B, G, R or R, G, B, A) alone, fitted; its pixels are shared, not
    // copied. A failed load leaves the control empty.
    void ShowResult(const cv::Mat& result);
    // Shows `result`, of the shown result's size, in its place; zoom and pan stay. Nothing
    // without a shown result; a failed load leaves the control empty.
    void ReplaceResult(const cv::Mat& result);
    // The result shown, or an empty image.
    const cv::Mat& GetResultImage() const { return resultImage; }
    // Shows `secondary` (of the primary's size) in place of the secondary image; primary,
    // mask, placement and the crossfade control's peephole stay. Nothing without a shown
    // blend; a failed load leaves the control empty.
    void ReplaceSecondaryImage(const cv::Mat& secondary);
    // Weight of the secondary image where the mask is white (0 to 1); redraws.
    void SetFade(float value);
    float GetFade() const { return fade; }
    // The mask the shown blend uses (the validity mask); empty while a result is shown.
    const cv::Mat& GetDisplayedMask() const { return displayedMask; }

protected:
    void OnImageCleared() override;
    void BindVertexShader() override;
    void BindPixelShader() override;
    void BindShaderResources() override;
    void GetFadeValues(float* a, float* b) override;
    // After the three images are placed, before the fitted view is drawn.
    virtual void LoadImages() {}

    float fade = 0.0f;
    ImageResources secondaryImage;
    ImageResources maskImage;
    cv::Mat displayedMask; // what maskImage was loaded from
    cv::Mat resultImage;   // what primaryImage was loaded from while it shows a result alone

private:
    bool ShowsResult() const { return !resultImage.empty(); }
};
