#pragma once
// The composite control of the crossfade step: the primary image blended with the aligned
// secondary where it holds image data (the validity mask) at the slider's fade, under a
// translucent overlay of the peephole, which the user paints and erases with the right button.
//
// The peephole is the ordered list of strokes: what a project stores and what the result
// mask is rebuilt from. The overlay only shows it: a retained bitmap of the image's size
// (one unit a pixel) that each painted segment is added to, and that survives resizes.

#include "controls/BrushSize.h"
#include "controls/ImageViewComposite.h"
#include "controls/PeepholeStroke.h"

#include <cstdint>
#include <optional>
#include <vector>

class CImageViewCrossfade : public CImageViewComposite {
public:
    // Overlay colours: green where the peephole is painted, red elsewhere.
    static constexpr D2D1_COLOR_F PaintColour{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr D2D1_COLOR_F EraseColour{1.0f, 0.0f, 0.0f, 1.0f};

    CImageViewCrossfade();
    ~CImageViewCrossfade() override;

    // Stores the strokes, or loads them, draws them on the overlay and appends them.
    void Serialize(fw::Archive& archive) override;
    // Draws one segment (image pixels) as wide as the brush at the current zoom on the
    // overlay, records it and redraws.
    void PaintSegment(const D2D1_POINT_2F& from, const D2D1_POINT_2F& to);
    // The result mask: image height rows, width columns, 8-bit, 1 channel, 255 where the
    // strokes leave paint AND the validity mask is set, 0 elsewhere. All 0 when the strokes
    // cannot be replayed or read back.
    cv::Mat GetPeephole();
    // The brush's diameter in client pixels, kept within its limits; strokes painted before
    // keep their width. The pointer shows it as a circle.
    void SetBrushSize(float size);
    float GetBrushSize() const { return brushSize; }
    // The mask the strokes are drawn over (8-bit, 1 channel, the image's size: 255 shows the
    // secondary, grey mixes), or an empty one for none; its pixels are shared. GetPeephole
    // uses it, and the overlay shows it under the strokes (grey as a mix of the two tints).
    void SetBaseMask(const cv::Mat& mask);
    const cv::Mat& GetBaseMask() const { return baseMask; }
    // Outlines `regions` (8-bit, 1 channel, the image's size, non-zero inside) on the overlay;
    // a left click inside one adds it to the base mask, with Shift removes it, each an edit.
    // An empty mask, new images or none of the image's size forget them.
    void SetRegions(const cv::Mat& regions);
    bool HasRegions() const { return !regionLabels.empty(); }
    // Strokes or a base mask: Show result has a peephole to compose.
    bool HasPeephole() const { return HasStrokes() || !baseMask.empty(); }
    // true: strokes paint; false: strokes erase.
    void SetPaintMode(bool paint);
    bool IsPaintMode() const { return paintMode; }
    bool HasStrokes() const { return !strokes.empty(); }
    const std::vector<PeepholeStroke>& GetStrokes() const { return strokes; }
    // Forgets every stroke; the overlay shows the base mask alone.
    void ClearPeephole();
    // Replaces the stroke list with `newStrokes` and shows it on the overlay.
    void SetStrokes(std::vector<PeepholeStroke> newStrokes);

    // ---- Check views: the whole photo, without the overlay; nothing of the project changes ----
    // Shows `difference` (of the primary's size, as DifferenceImage makes it) in place of the
    // blend; an empty image returns to the blend.
    void ShowDifference(const cv::Mat& difference);
    bool ShowsDifference() const { return differenceImage.IsComplete(); }
    // While on, the other photo than the one the fade shows most: the primary from a fade of
    // 0.5 on, else the aligned secondary. Before every other check view.
    void SetFlicker(bool on);
    bool IsFlickering() const { return flickering; }

protected:
    void OnImageCleared() override;
    void BindPixelShader() override;
    void BindShaderResources() override;
    // The F key held over the workspace flickers.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void DrawOverlay() override;
    void OnD2DRenderTargetCreated() override;
    void OnD2DRenderTargetReleased() override;
    bool OnImageCaptureChanged() override;
    bool OnImageLButtonDown(int x, int y) override;
    // A click (no pan) on a region adds it to the base mask, with Shift removes it.
    void OnLButtonUp(UINT flags, QPoint point) override;
    bool OnImageRButtonDown(int x, int y) override;
    bool OnImageRButtonUp(int x, int y) override;
    bool OnImageMouseMove(int x, int y) override;
    void OnImageMouseLeave() override;
    void LoadImages() override;

    cv::Mat baseMask;
    cv::Mat regionLabels;                          // 32-bit labels of the outlined regions, 0 outside
    cv::Mat regionStats;                           // their bounding boxes, as connectedComponentsWithStats gives
    std::vector<std::vector<cv::Point>> outlines;  // in image pixels
    std::optional<imageview::ClientPoint> pressed; // where the left button went down
    bool isPainting = false;
    bool paintMode = true;
    float brushSize = imageview::DefaultBrushSize; // client pixels
    std::optional<imageview::ClientPoint> pointer; // where the brush circle is drawn; none outside
    D2D1_POINT_2F lastPoint{}; // image point where the last painted segment ended
    std::vector<PeepholeStroke> strokes;
    gpu::ComPtr<ID2D1SolidColorBrush> strokeBrush;
    gpu::ComPtr<ID2D1SolidColorBrush> circleBrush; // the brush circle's rings, on d2dRenderTarget
    gpu::ComPtr<ID2D1BitmapRenderTarget> peepholeTarget; // the overlay, compatible with d2dRenderTarget
    gpu::ComPtr<ID2D1Bitmap> peepholeBitmap;             // peepholeTarget's pixels, drawn as the overlay
    gpu::ComPtr<IWICBitmap> peepholeWicBitmap;           // mask surface GetPeephole replays into
    gpu::ComPtr<ID2D1RenderTarget> peepholeWicTarget;    // software target on peepholeWicBitmap
    ImageResources differenceImage; // the Difference view, while shown
    bool flickering = false;

private:
    // The one image a check view shows, or null for the blend.
    ID3D11ShaderResourceView* CheckViewImage() const;
    void CreatePeepholeMaskSurface();
    // The overlay's target, bitmap (keeping the old overlay's pixels) and stroke brush.
    void CreateOverlay();
    // A new overlay target of the image's size; false (logged) when it could not be made.
    bool CreatePeepholeTarget();
    void FillPeephole(const D2D1_COLOR_F& colour);
    // The overlay before any stroke: the base mask in the two tints, or all erased.
    void ResetOverlay();
    // false (logged) when the overlay could not take the base mask's pixels.
    bool PaintBaseMaskOnOverlay();
    // An 8-bit, 1-channel mask of the image's size.
    bool FitsImage(const cv::Mat& mask) const;
    // A base mask of the image's size, which GetPeephole and the overlay use; another is ignored.
    bool BaseMaskFits() const;
    void CreateCircleBrush();
    void DrawBrushCircle();
    void ForgetRegions();
    void DrawRegionOutlines();
    // The region under the client point `at`, or 0.
    int RegionAt(const imageview::ClientPoint& at);
    // The base mask as a new mask with region `label` set to `value`; false when nothing changes.
    bool SetRegionInBaseMask(int label, std::uint8_t value);
    void CreateStrokeBrush();
    const D2D1_COLOR_F& ModeColour() const { return paintMode ? PaintColour : EraseColour; }
    // Replays the strokes into the mask surface: white paint and black erasure on black.
    bool ReplayStrokesIntoMaskSurface();
    // result = 255 where the mask surface's blue byte and the validity mask are both set.
    bool CombineWithValidityMask(cv::Mat& result);
    void LoadStrokes(fw::Archive& archive);
    // Draws strokes[first] and those after it on the overlay, from the last that covers the image.
    void ReplayOnOverlay(std::size_t first);
    void StoreStrokes(fw::Archive& archive) const;
};
