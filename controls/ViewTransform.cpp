/*
 * Keeps a view's sizes, zoom and pan between operations and hands them to the functions of
 * ViewGeometry. Setting a size, an image or a zoom only records it; ApplyZoom derives the scale,
 * the view rectangle and the image's screen size from them, and SetPan limits the pan against
 * these and moves the visible rectangle. After a change ApplyZoom must therefore run before
 * SetPan, and both before the point conversions agree with it.
 */
#include "controls/ViewTransform.h"

namespace imageview {

// Members share the names of ViewGeometry's functions, so those are called qualified.

void ViewTransform::SetClientSize(int width, int height)
{
    clientWidth = width;
    clientHeight = height;
}

void ViewTransform::PlaceImage(std::uint32_t width, std::uint32_t height)
{
    imageWidth = width;
    imageHeight = height;
    imageRect = imageview::ImageExtent(width, height);
}

double ViewTransform::FitZoom() const
{
    return imageview::FitZoom(imageRect, clientWidth, clientHeight);
}

void ViewTransform::SetFitZoomAsMinimum()
{
    // Asked before minZoom changes, because IsFitted compares with the old minimum.
    const bool fitted = IsFitted();
    minZoom = FitZoom();
    if (fitted)
        zoom = minZoom;
}

void ViewTransform::SetZoom(double requested)
{
    zoom = imageview::LimitZoom(requested, minZoom);
}

void ViewTransform::ApplyZoom()
{
    unitsPerPixel = imageview::UnitsPerPixel(zoom);
    viewRect = imageview::ViewRect(clientWidth, clientHeight, unitsPerPixel);
    imageScreenWidth = imageview::ImageScreenExtent(imageRect.left, imageRect.right, unitsPerPixel);
    imageScreenHeight = imageview::ImageScreenExtent(imageRect.bottom, imageRect.top, unitsPerPixel);
}

void ViewTransform::SetPan(WorldPoint requested)
{
    pan.x = imageview::LimitPanX(requested.x, viewRect, imageRect, clientWidth, imageScreenWidth);
    pan.y = imageview::LimitPanY(requested.y, viewRect, imageRect, clientHeight, imageScreenHeight);
    visibleRect = imageview::Moved(viewRect, pan);
}

void ViewTransform::BeginDrag(int x, int y)
{
    dragging = true;
    // The first step starts from the current pan, so a drag that has not moved asks for no change.
    ContinueDragFrom(x, y);
}

WorldPoint ViewTransform::DraggedPan(int x, int y) const
{
    return imageview::DragPan(dragStepPan, dragStepX, dragStepY, x, y, unitsPerPixel);
}

void ViewTransform::ContinueDragFrom(int x, int y)
{
    dragStepPan = pan;
    dragStepX = x;
    dragStepY = y;
}

ImagePoint ViewTransform::ClientToImage(float clientX, float clientY) const
{
    return imageview::ClientToImage(clientX, clientY, unitsPerPixel, visibleRect, imageRect);
}

ClientPoint ViewTransform::ImageToClient(float imageX, float imageY) const
{
    return imageview::ImageToClient(imageX, imageY, unitsPerPixel, visibleRect, imageRect);
}

float ViewTransform::ClientToImageLength(float clientPixels) const
{
    // Takes the recorded zoom, whereas the point conversions use the scale set by the last
    // ApplyZoom; the two agree once it has run.
    return imageview::ClientToImageLength(clientPixels, zoom);
}

ShaderMatrix ViewTransform::WorldMatrix() const
{
    return imageview::WorldMatrix(imageWidth, imageHeight, imageRect);
}

ShaderMatrix ViewTransform::ProjectionMatrix() const
{
    return imageview::ProjectionMatrix(viewRect);
}

} // namespace imageview
