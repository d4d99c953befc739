#pragma once
// The image control of the marking step: shows one image and lets the user place, select,
// drag and remove correspondence markers on it. Two controls are linked as partners: a
// marker added on one is added to the other at the same relative position, and selecting,
// removing or clearing on one side does the same on the other, once.

#include "controls/ImageViewBase.h"
#include "controls/ImageViewMarkerObserver.h"
#include "controls/Loupe.h"
#include "controls/Marker.h"
#include "controls/PairLabel.h"

#include <opencv2/core/types.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class CImageViewMarker : public CImageViewBase, public CImageViewMarkerObserver {
public:
    CImageViewMarker();
    ~CImageViewMarker() override;

    // Shows a decoded 8-bit B, G, R or R, G, B, A image (16-bit B, G, R at 8 bits) fitted
    // and centred; the marker list empties without telling the partner. False (and no image)
    // when it cannot be shown.
    bool LoadImageMat(const cv::Mat& image);

    // Links this control to `other` (null unlinks); with `mutual`, `other` to this one too.
    void SetPartner(CImageViewMarker* other, bool mutual);

    // Appends an unselected marker at image pixels (x, y); returns its index.
    int AddMarker(float x, float y);
    // Appends a marker at fractions of this image's size and selects it, only while a
    // partner with an image is linked.
    void AddMarkerRelative(float rx, float ry);
    // Selects marker `index` (anything out of range clears the selection) and redraws.
    void SelectMarker(int index);
    // Clears the selection and tells the partner (-1); no redraw.
    void DeselectAllMarkers();
    // Removes marker `index` (later ones move down by one) and redraws; with `notify`
    // the partner removes its marker `index` too.
    void RemoveMarker(int index, bool notify);
    // Removes every marker here and, through the notification, on the partner.
    void ClearAllMarkers();
    // The selected marker's index, -1 when none.
    int GetSelectedMarker() const;
    // Moves the selected marker by (dx, dy) image pixels, within the image, and redraws; the
    // partner's marker stays. False when no marker is selected.
    bool NudgeSelectedMarker(float dx, float dy);
    // The loupe shown now: while a marker is dragged (around it) and while Shift is held over
    // the image (around the pointer); none otherwise.
    std::optional<imageview::LoupeLayout> CurrentLoupe() const;
    // Replaces the whole list with unselected markers at `points` (image pixels) and redraws;
    // the partner is not told, so whoever sets one list sets the partner's too.
    void SetMarkerPoints(const std::vector<cv::Point2f>& points);
    // Replaces `points` with every marker's (x, y) in list order; returns the count.
    int GetMarkerPoints(std::vector<cv::Point2f>& points) const;
    // Replaces the marker list with `newMarkers`, none selected, and redraws, the partner's
    // pair labels too; the partner is not told (the history restores both lists itself).
    void SetMarkers(std::vector<Marker> newMarkers);
    // Colour of every marker, each channel 0..1 (alpha unchanged); redraws.
    void SetMarkerColour(float r, float g, float b);

    // Where the labels of the markers come from: one per marker, or none while the pairs
    // define no mapping. Asked on every frame; a drag redraws the partner's labels too.
    using PairLabelSource = std::function<std::vector<PairLabel>()>;
    void SetPairLabelSource(PairLabelSource source);

    const std::vector<Marker>& GetMarkers() const { return markers; }
    const D2D1_COLOR_F& GetMarkerColour() const { return markerColour; }

    // Storing: the marker count (unsigned 32-bit), then x and y (floats) of each marker.
    // Loading appends the markers read, unselected, and redraws; the partner is not told.
    void Serialize(fw::Archive& archive) override;

    // ---- What the partner tells this control (none of these notifies back) -------------
    void OnMarkerAdded(int index, float rx, float ry) override;
    void OnMarkerSelected(int index) override;
    void OnMarkerRemoved(int index) override;
    void OnMarkersCleared() override;

protected:
    void NotifyMarkerAdded(int index, float rx, float ry);
    void NotifyMarkerSelected(int index);
    void NotifyMarkerRemoved(int index);
    void NotifyMarkersCleared();

    void OnImageCleared() override;
    void BindVertexShader() override;
    void BindPixelShader() override;
    void BindShaderResources() override;
    void DrawOverlay() override;
    void OnD2DRenderTargetCreated() override;
    void OnD2DRenderTargetReleased() override;
    bool OnImageLButtonDown(int x, int y) override;
    bool OnImageLButtonUp(int x, int y) override;
    bool OnImageCaptureChanged() override;
    bool OnImageRButtonDown(int x, int y) override;
    bool OnImageMouseMove(int x, int y) override;
    void OnImageMouseLeave() override;
    // Shift pressed or released while the pointer is over the control shows or hides the loupe.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shift with a mouse move shows the loupe, as the key does.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int MarkerCount() const { return int(markers.size()); }
    void DrawMarkers();
    // Pair numbers and errors beside the markers, rejected pairs crossed; light strokes on a
    // dark halo so they read on any photo.
    void DrawPairLabels(const std::vector<PairLabel>& labels);
    // Draws this control and, while labels are shown, its partner, whose labels follow this
    // control's markers too.
    void DrawWithPartner();
    // The loupe's pixels from the shown image (outside it the background colour), then the
    // loupe with a frame and a cross on its spot.
    void FillLoupePixels(const imageview::LoupeLayout& loupe);
    void DrawLoupe(const imageview::LoupeLayout& loupe);

    std::set<CImageViewMarkerObserver*> observers; // told about this control's marker changes
    CImageViewMarker* partner = nullptr;
    D2D1_COLOR_F markerColour{0.0f, 1.0f, 0.0f, 1.0f};
    std::vector<Marker> markers;
    // The selection is kept as an index only: a pointer into the list would dangle
    // after an append.
    int selectedIndex = -1;
    gpu::ComPtr<ID2D1SolidColorBrush> markerBrush;
    gpu::ComPtr<ID2D1SolidColorBrush> labelBrush;
    PairLabelSource pairLabelSource;
    bool draggingMarker = false;
    std::optional<imageview::ClientPoint> pointer; // over the control; none after it left
    bool shiftHeld = false;
    bool loupeDrawn = false; // the last frame showed the loupe
    gpu::ComPtr<ID2D1BitmapRenderTarget> loupeTarget; // LoupeSourcePixels across, only for its bitmap
    gpu::ComPtr<ID2D1Bitmap> loupeBitmap;
    // The loupe's pixels on their way from the image to loupeBitmap, R, G, B, A.
    std::array<std::uint8_t, imageview::LoupeSourcePixels * imageview::LoupeSourcePixels * 4> loupePixels{};
};
