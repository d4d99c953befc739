#pragma once

// What an image control shows of its image, as one value: the client size, the image's placement,
// the zoom, the pan and a pan drag in progress, and the mapping between client pixels and image
// pixels in both directions (the spaces and units of ViewGeometry.h). No window and no device: the
// control uploads the matrices it asks for here.
//
// The control moves it along in the order its operations run: SetClientSize when the window is
// sized, PlaceImage when an image is loaded, SetFitZoomAsMinimum, SetZoom, ApplyZoom, SetPan.
// A control without a device records a zoom request but neither applies it nor pans, so the
// mapping always stays that of the last frame it could draw.

#include "controls/ViewGeometry.h"

#include <cstdint>

namespace imageview {

class ViewTransform {
public:
    // ---- Client area and image --------------------------------------------------------
    void SetClientSize(int width, int height);
    // Places a width x height image: its world extent, (0, 0, width - 1, height - 1).
    void PlaceImage(std::uint32_t width, std::uint32_t height);

    // ---- Zoom ------------------------------------------------------------------------
    // Client pixels per image pixel at which the whole image fits the client area.
    double FitZoom() const;
    // The fit zoom becomes the least zoom a request can set. A view at the old fit zoom moves
    // to the new one: a fitted image stays fitted whatever the client size becomes.
    void SetFitZoomAsMinimum();
    // The recorded zoom is the least one: the whole image shows.
    bool IsFitted() const { return zoom <= minZoom; }
    // Records a zoom request: kept when above the least zoom, else (also NaN) the least zoom.
    void SetZoom(double requested);
    // Scales the mapping to the recorded zoom and the client size, about the view centre: the pan
    // stays until the next SetPan, which applies the new limits.
    void ApplyZoom();

    // ---- Pan (world units: the world point at the centre of the client area) ------------
    // Pans as far towards `requested` as the limits of LimitPanX and LimitPanY allow.
    void SetPan(WorldPoint requested);
    // A left-button drag: starts at a client point; each mouse move asks DraggedPan for the pan,
    // pans, then continues from the pan reached and that point, so no overshoot accumulates.
    void BeginDrag(int x, int y);
    WorldPoint DraggedPan(int x, int y) const;
    void ContinueDragFrom(int x, int y);
    void EndDrag() { dragging = false; }
    bool IsDragging() const { return dragging; }

    // ---- Mapping ---------------------------------------------------------------------
    // Client pixels -> image pixels; onImage as ViewGeometry's ClientToImage.
    ImagePoint ClientToImage(float clientX, float clientY) const;
    // Image pixels -> client pixels, unrounded; the inverse of ClientToImage.
    ClientPoint ImageToClient(float imageX, float imageY) const;
    // A length in client pixels in image pixels at the recorded zoom.
    float ClientToImageLength(float clientPixels) const;
    // The cbPerObject matrix of the placed image and the cbChangeOnResize matrix of the view.
    ShaderMatrix WorldMatrix() const;
    ShaderMatrix ProjectionMatrix() const;

    // ---- State -----------------------------------------------------------------------
    double Zoom() const { return zoom; }
    double MinZoom() const { return minZoom; }
    WorldPoint Pan() const { return pan; }
    // World extent of the pixel centres: (0, 0, w - 1, h - 1) once an image is placed.
    const WorldRect& ImageRect() const { return imageRect; }
    // The world rectangle shown: the client area in world units, moved by the pan.
    const WorldRect& VisibleRect() const { return visibleRect; }
    std::uint32_t ImageWidth() const { return imageWidth; }
    std::uint32_t ImageHeight() const { return imageHeight; }
    int ClientWidth() const { return clientWidth; }
    int ClientHeight() const { return clientHeight; }

private:
    int clientWidth = 0;
    int clientHeight = 0;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    WorldRect imageRect;        // world extent of the pixel centres
    double zoom = 1.0;          // client pixels per image pixel
    double minZoom = 1.0;       // the fit zoom
    float unitsPerPixel = 1.0f; // world units per client pixel, at the applied zoom
    WorldRect viewRect;         // the client area in world units, centred on the origin
    int imageScreenWidth = 0;   // image size in client pixels at the applied zoom
    int imageScreenHeight = 0;
    WorldPoint pan;
    WorldRect visibleRect; // viewRect moved by the pan: the world rectangle shown
    bool dragging = false;
    WorldPoint dragStepPan; // pan and mouse position where the current drag step started
    int dragStepX = 0;
    int dragStepY = 0;
};

} // namespace imageview
