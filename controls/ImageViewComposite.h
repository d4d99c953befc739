#pragma once
// The image control that blends two images through a mask on the GPU: each shown pixel is
// primary x (1 - m x f) + secondary x (m x f), with m the mask's red channel and f the fade.
// It shows the final result (the peephole mask, blurred, at fade 1) and is the base of the
// crossfade control, which blends through the merge's validity mask at the slider's fade.

#include "controls/ImageViewBase.h"

#include <opencv2/core/mat.hpp>

class CParallelBoxBlur;

class CImageViewComposite : public CImageViewBase {
public:
    CImageViewComposite() = default;

    // Shows `primary` blended with `secondary` through `mask` (all 8-bit and of the primary's
    // size: the photos B, G, R or R, G, B, A, the mask 1 channel; 255 selects the secondary),
    // fitted, at fade 1 (the crossfade control: 0.5). The mask's pixels are shared, not
    // copied. A failed load leaves the control empty.
    void SetSourceImages(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask);
    // Primary and secondary image are both shown (the mask is not asked for).
    bool HasImage() override;
    // Shows the result: the peephole mask blurred with the box for `blurPercent` (0 to 100),
    // after the largest box was set to a fifth of the mask's larger side.
    void ComposeResult(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& peephole,
                       int blurPercent);
    // Blurs the last peephole mask again with the box for `percent` and replaces only the mask
    // texture. Nothing without a shown result; a failed load leaves the control empty.
    void SetBlurSize(int percent);
    // Shows `secondary` (of the primary's size) in place of the secondary image; primary,
    // mask, placement and the crossfade control's peephole stay. Nothing without a shown
    // blend; a failed load leaves the control empty.
    void ReplaceSecondaryImage(const cv::Mat& secondary);
    // Weight of the secondary image where the mask is white (0 to 1); redraws.
    void SetFade(float value);
    float GetFade() const { return fade; }
    // Box side in pixels that 100 % of the blur slider stands for.
    int GetMaxBlurSize() const { return maxBlurSize; }
    // The mask the shown blend uses (the blurred peephole, or the validity mask).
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
    cv::Mat sourceMask; // the unblurred peephole mask of the last ComposeResult
    int maxBlurSize = 10;
    cv::Mat displayedMask; // what maskImage was loaded from

private:
    // SetSourceImages, with the mask's blur (if any) finished after the two photos were loaded.
    void ShowBlend(const cv::Mat& primary, const cv::Mat& secondary, const cv::Mat& mask, CParallelBoxBlur* maskBlur);
    // Blurs sourceMask (not empty) into new pixels of blurredMask.
    void BlurSourceMask(int percent);

    cv::Mat blurredMask;
};
