/*
 * Keeps a list of markers in image pixels over the displayed photo and draws them with their pair
 * labels and a magnifying loupe. Mouse and key events change the markers or the pointer and Shift
 * state, and DrawOverlay then paints everything from that state. Two controls can be linked as
 * partners: a marker added, selected, removed or cleared in one is reported to its observers, and
 * the On... handlers repeat it without reporting it back, so marker i here stays paired with
 * marker i there. The selection is held twice, as a flag in the marker and as selectedIndex, and
 * both must be changed together. Direct2D brushes and the loupe's bitmap exist only between the
 * target-created and target-released hooks.
 */
#include "controls/ImageViewMarker.h"

#include "controls/MarkerGeometry.h"
#include "graphics/ComHelpers.h"
#include "platform/framework/Archive.h"

#include <opencv2/core/mat.hpp>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

using gpu::ComPtr;

namespace {

// Marker circles in client pixels, the same at every zoom.
constexpr FLOAT MarkerRadius = 4.0f;
constexpr FLOAT MarkerOutlineWidth = 1.0f;
// Labels in client pixels beside the marker (imageview::PlaceLabel), light strokes on a halo.
constexpr FLOAT LabelStrokeWidth = 1.4f;
// The cross runs along the diagonals of a 12 by 12 square, so each arm reaches about 8.5 pixels
// from the centre and shows beyond the marker's outermost ring at 7.5.
constexpr FLOAT CrossHalfSide = 6.0f;
constexpr D2D1_COLOR_F LabelHalo{0.0f, 0.0f, 0.0f, 0.8f};
constexpr D2D1_COLOR_F LabelInk{1.0f, 1.0f, 1.0f, 1.0f};

// Rings around the marker's circle, a dark one and then a light one, so that a marker
// stands out on any photo whatever its colour: radius, stroke width, colour.
struct MarkerRing {
    // Radius of the middle of the stroke: half the width lies inside it and half outside.
    FLOAT radius;
    FLOAT width;
    D2D1_COLOR_F colour;
};
// The bands touch without a gap: the marker's own outline covers radii 3.5 to 4.5, the dark ring
// 5.25 +/- 0.75 = 4.5 to 6, the light ring 6.75 +/- 0.75 = 6 to 7.5. Changing one width means
// moving the rings outside it.
constexpr MarkerRing MarkerRings[] = {
    {MarkerRadius + 1.25f, 1.5f, {0.0f, 0.0f, 0.0f, 0.85f}},
    {MarkerRadius + 2.75f, 1.5f, {1.0f, 1.0f, 1.0f, 0.85f}},
};

// The loupe's frame, a dark line inside a light one, and the cross on its spot, which leaves
// the spot's own pixel open.
constexpr D2D1_COLOR_F LoupeFrameDark{0.0f, 0.0f, 0.0f, 0.9f};
constexpr D2D1_COLOR_F LoupeFrameLight{1.0f, 1.0f, 1.0f, 0.9f};
constexpr FLOAT LoupeCrossArm = 10.0f;
constexpr FLOAT LoupeCrossGap = 3.0f;
// Outside the image the loupe shows the controls' background: red 195, green 202, blue 217.
constexpr std::uint8_t LoupeOutside[4] = {195, 202, 217, 255};

} // namespace

CImageViewMarker::CImageViewMarker()
{
    // Key events go to the focused widget, which is seldom this one.
    qApp->installEventFilter(this);
}

CImageViewMarker::~CImageViewMarker()
{
    // A partner that outlives this control must neither notify it nor ask for its image.
    if (partner) {
        partner->observers.erase(this);
        // The link can be one-way or the partner may since have been joined to another control, so
        // its pointer is cleared only when it points back here.
        if (partner->partner == this)
            partner->partner = nullptr;
    }
}

bool CImageViewMarker::LoadImageMat(const cv::Mat& image)
{
    // The old image goes first, so a failed load leaves the control empty rather than showing the
    // previous photo. The second ClearImage below drops whatever part of the new image was made.
    ClearImage();
    LoadImageData(image, primaryImage);
    if (!primaryImage.IsComplete()) {
        ClearImage();
        return false;
    }
    SetImageGeometry();
    ShowImageFitted();
    return true;
}

// ---- Partners and notifications ---------------------------------------------------------

void CImageViewMarker::SetPartner(CImageViewMarker* other, bool mutual)
{
    // Stops listening to the former partner before the pointer to it is overwritten. A null
    // `other` therefore simply unlinks this side.
    if (partner)
        partner->observers.erase(this);
    partner = other;
    if (other) {
        // The direction matters: this control listens to `other`. With `mutual` the other side is
        // linked as well, and the false passed there ends the recursion after one step.
        other->observers.insert(this);
        if (mutual)
            other->SetPartner(this, false);
    }
}

// Positions travel as relative coordinates because the two images may differ in size; the receiver
// converts them with its own image rectangle.
void CImageViewMarker::NotifyMarkerAdded(int index, float rx, float ry)
{
    for (CImageViewMarkerObserver* observer : observers)
        observer->OnMarkerAdded(index, rx, ry);
}

void CImageViewMarker::NotifyMarkerSelected(int index)
{
    for (CImageViewMarkerObserver* observer : observers)
        observer->OnMarkerSelected(index);
}

void CImageViewMarker::NotifyMarkerRemoved(int index)
{
    for (CImageViewMarkerObserver* observer : observers)
        observer->OnMarkerRemoved(index);
}

void CImageViewMarker::NotifyMarkersCleared()
{
    for (CImageViewMarkerObserver* observer : observers)
        observer->OnMarkersCleared();
}

void CImageViewMarker::OnMarkerAdded(int index, float rx, float ry)
{
    // Adds only when this list has no marker at that index yet: with 3 markers, index 3 appends a
    // fourth and index 2 does nothing.
    if (unsigned(index) >= markers.size())
        AddMarkerRelative(rx, ry);
}

void CImageViewMarker::OnMarkerSelected(int index)
{
    // As unsigned, -1 becomes a huge number and fails the test. The "nothing selected" notice from
    // DeselectAllMarkers is thus ignored here, and this control keeps its own selection.
    if (unsigned(index) < markers.size())
        SelectMarker(index);
}

void CImageViewMarker::OnMarkerRemoved(int index)
{
    // Passing false is essential between mutual partners. The sender has already erased its
    // marker, so an echo with the same index would make it erase the next one too, and so on back
    // and forth.
    if (unsigned(index) < markers.size())
        RemoveMarker(index, false);
}

void CImageViewMarker::OnMarkersCleared()
{
    // Repeats ClearAllMarkers except for its last call: NotifyMarkersCleared here would bounce
    // between mutual partners without end.
    DeselectAllMarkers();
    markers.clear();
    DrawScene();
}

// ---- The marker list --------------------------------------------------------------------

int CImageViewMarker::AddMarker(float x, float y)
{
    // Only appends, unselected; drawing and notifying are left to the caller. The returned index
    // is that of the new last marker.
    markers.push_back({x, y, false});
    return MarkerCount() - 1;
}

// Takes over a marker placed in the partner, scaled to this image, and selects it. It sends no
// notification, which keeps the marker from being added again at its source.
void CImageViewMarker::AddMarkerRelative(float rx, float ry)
{
    if (!partner || !partner->HasImage())
        return;
    const imageview::MarkerPosition position = imageview::FromRelative({rx, ry}, GetImageRect());
    AddMarker(position.x, position.y);
    SelectMarker(MarkerCount() - 1);
    DrawScene();
}

// An index outside the list, such as -1, clears the selection: no marker's flag matches it and
// selectedIndex becomes -1. Observers are not told, so OnMarkerSelected can use this without an
// echo; a caller acting for the user must notify them itself.
void CImageViewMarker::SelectMarker(int index)
{
    selectedIndex = (index >= 0 && index < MarkerCount()) ? index : -1;
    for (int i = 0; i < MarkerCount(); ++i)
        markers[size_t(i)].selected = (i == index);
    DrawScene();
}

// Reports -1 even when nothing was selected, and does not redraw; callers draw once their own
// change is complete.
void CImageViewMarker::DeselectAllMarkers()
{
    for (Marker& marker : markers)
        marker.selected = false;
    selectedIndex = -1;
    NotifyMarkerSelected(-1);
}

void CImageViewMarker::RemoveMarker(int index, bool notify)
{
    if (index < 0 || index >= MarkerCount())
        return;
    // Must come before the erase, while the index still names the marker whose flag is tested.
    // Afterwards selectedIndex is -1, so the shift below leaves it alone; otherwise, with marker 4
    // selected, removing marker 1 makes it 3.
    if (markers[size_t(index)].selected)
        DeselectAllMarkers();
    markers.erase(markers.begin() + index);
    // A selection behind the removed marker moves down with its record.
    if (selectedIndex > index)
        --selectedIndex;
    DrawScene();
    if (notify)
        NotifyMarkerRemoved(index);
}

void CImageViewMarker::ClearAllMarkers()
{
    DeselectAllMarkers();
    markers.clear();
    DrawScene();
    NotifyMarkersCleared();
}

void CImageViewMarker::SetMarkers(std::vector<Marker> newMarkers)
{
    markers = std::move(newMarkers);
    // Incoming markers may carry selection flags; DrawOverlay would turn such a flag back into a
    // selection.
    for (Marker& marker : markers)
        marker.selected = false;
    selectedIndex = -1;
    DrawWithPartner();
}

int CImageViewMarker::GetSelectedMarker() const
{
    // The index counts only if it lies in the list and the marker's own flag agrees, so an index
    // left over from a changed list reads as no selection.
    if (selectedIndex >= 0 && selectedIndex < MarkerCount() && markers[size_t(selectedIndex)].selected)
        return selectedIndex;
    return -1;
}

// The result says whether a marker was selected, not whether it moved. No edit is reported here,
// unlike at the end of a drag, so recording one is up to the caller.
bool CImageViewMarker::NudgeSelectedMarker(float dx, float dy)
{
    if (GetSelectedMarker() < 0)
        return false;
    Marker& marker = markers[size_t(selectedIndex)];
    const imageview::MarkerPosition moved = imageview::NudgedMarker({marker.x, marker.y}, dx, dy, GetImageRect());
    marker.x = moved.x;
    marker.y = moved.y;
    DrawWithPartner();
    return true;
}

std::optional<imageview::LoupeLayout> CImageViewMarker::CurrentLoupe() const
{
    if (!primaryImage.IsComplete())
        return std::nullopt;
    // A drag takes precedence over Shift and magnifies the marker's position, not the pointer's.
    // The two differ when the pointer has left the image and the marker stays behind.
    if (draggingMarker && GetSelectedMarker() >= 0) {
        const Marker& marker = markers[size_t(selectedIndex)];
        return imageview::PlaceLoupe(marker.x, marker.y, pointer.value_or(ImageToClient(marker.x, marker.y)));
    }
    // Without a drag the loupe needs Shift, a known pointer position, and a pointer that lies on
    // the image.
    float imageX = 0.0f;
    float imageY = 0.0f;
    if (!shiftHeld || !pointer || !ClientToImage(int(pointer->x), int(pointer->y), &imageX, &imageY))
        return std::nullopt;
    return imageview::PlaceLoupe(imageX, imageY, *pointer);
}

void CImageViewMarker::SetMarkerPoints(const std::vector<cv::Point2f>& points)
{
    markers.clear();
    for (const cv::Point2f& point : points)
        markers.push_back({point.x, point.y, false});
    selectedIndex = -1;
    DrawWithPartner();
}

void CImageViewMarker::SetPairLabelSource(PairLabelSource source)
{
    pairLabelSource = std::move(source);
    DrawScene();
}

int CImageViewMarker::GetMarkerPoints(std::vector<cv::Point2f>& points) const
{
    // The output is replaced, not extended, and keeps the list's order, so points[i] belongs to
    // marker i.
    points.clear();
    points.reserve(markers.size());
    for (const Marker& marker : markers)
        points.emplace_back(marker.x, marker.y);
    return int(points.size());
}

void CImageViewMarker::SetMarkerColour(float r, float g, float b)
{
    // Only red, green and blue change; the alpha stays. The brush needs no update, since the
    // drawing methods set its colour before use.
    markerColour.r = r;
    markerColour.g = g;
    markerColour.b = b;
    DrawScene();
}

void CImageViewMarker::DrawWithPartner()
{
    // The partner is redrawn through DrawScene; calling its DrawWithPartner would send mutual
    // partners into endless recursion.
    DrawScene();
    // A pair's label shows on both images and depends on both lists of markers.
    if (pairLabelSource && partner)
        partner->DrawScene();
}

void CImageViewMarker::Serialize(fw::Archive& archive)
{
    if (archive.IsStoring()) {
        // The stored form is a 32-bit count followed by x and y of each marker. The selection is
        // not stored.
        archive << uint32_t(markers.size());
        for (const Marker& marker : markers)
            archive << marker.x << marker.y;
        return;
    }
    uint32_t count = 0;
    archive >> count;
    // Appended one by one: a count larger than the file ends in the archive's end-of-file error.
    for (uint32_t i = 0; i < count; ++i) {
        Marker marker;
        archive >> marker.x >> marker.y;
        // Loaded markers go behind those already in the list, so the list must be empty beforehand
        // if it is to match the archive.
        markers.push_back(marker);
    }
    DeselectAllMarkers();
    DrawWithPartner();
}

// ---- Hooks of the base ------------------------------------------------------------------

void CImageViewMarker::OnImageCleared()
{
    // Marker positions are pixels of the image that is gone, so they mean nothing for the next
    // one. Observers are not told, and the partner keeps its markers.
    markers.clear();
    selectedIndex = -1;
}

void CImageViewMarker::BindVertexShader()
{
    // Attach adopts a reference without adding one, so the getters must hand over counted
    // references, which are released when these pointers leave scope. The other uses of Attach
    // rely on the same.
    const auto context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    const auto shader = ComPtr<ID3D11VertexShader>::Attach(CGlobal::GetDefaultVertexShader());
    if (context)
        context->VSSetShader(shader.Get(), nullptr, 0);
}

void CImageViewMarker::BindPixelShader()
{
    const auto context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    const auto shader = ComPtr<ID3D11PixelShader>::Attach(CGlobal::GetSimplePixelShader());
    if (context)
        context->PSSetShader(shader.Get(), nullptr, 0);
}

void CImageViewMarker::BindShaderResources()
{
    const auto context = ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    ID3D11ShaderResourceView* const views[] = {primaryImage.view.Get()};
    if (context)
        context->PSSetShaderResources(0, 1, views);
}

void CImageViewMarker::OnD2DRenderTargetCreated()
{
    // The base calls this also when it could not make the target.
    if (!d2dRenderTarget)
        return;
    // Both brushes start in the marker colour, but that is only an initial value; each drawing
    // pass sets the colour it needs.
    for (ID2D1SolidColorBrush** brush : {&markerBrush, &labelBrush}) {
        const HRESULT hr = d2dRenderTarget->CreateSolidColorBrush(&markerColour, nullptr, brush);
        if (FAILED(hr))
            CGlobal::LogMessage(
                "CImageViewMarker::OnD2DRenderTargetCreated() - call to CreateSolidColorBrush() failed", LogError, hr);
    }
    // The same side in units and in pixels makes one unit equal one pixel, so the loupe's bitmap
    // holds exactly one pixel for each image pixel it samples.
    const D2D1_SIZE_U side{UINT32(imageview::LoupeSourcePixels), UINT32(imageview::LoupeSourcePixels)};
    HRESULT hr = d2dRenderTarget->CreateCompatibleRenderTarget({float(side.width), float(side.height)}, side, &loupeTarget);
    if (SUCCEEDED(hr) && loupeTarget)
        hr = loupeTarget->GetBitmap(&loupeBitmap);
    if (FAILED(hr) || !loupeBitmap)
        CGlobal::LogMessage("CImageViewMarker::OnD2DRenderTargetCreated() - unable to create the loupe", LogError, hr);
}

// Direct2D resources work only with the target they were made from, so they must go with it and be
// made anew for the next one.
void CImageViewMarker::OnD2DRenderTargetReleased()
{
    markerBrush.Reset();
    labelBrush.Reset();
    loupeBitmap.Reset();
    loupeTarget.Reset();
}

void CImageViewMarker::DrawOverlay()
{
    // The markers' flags decide here: selectedIndex is rebuilt from them at each drawing, and if
    // several were set the last would win.
    selectedIndex = -1;
    for (int i = 0; i < MarkerCount(); ++i) {
        if (markers[size_t(i)].selected)
            selectedIndex = i;
    }
    // Without a target or a brush (both already logged where they failed) markers are not drawn.
    loupeDrawn = false;
    if (!d2dRenderTarget || !markerBrush)
        return;
    // Markers, labels and loupe are painted in this order, so the loupe lies on top. Each step has
    // its own BeginDraw and EndDraw, which Direct2D does not let nest, so none of them may be
    // called from within another.
    DrawMarkers();
    const std::vector<PairLabel> labels = pairLabelSource ? pairLabelSource() : std::vector<PairLabel>();
    // Labels are looked up by marker index, so a list of another length, for example while the
    // partners' lists differ, is not drawn at all.
    if (labelBrush && labels.size() == markers.size())
        DrawPairLabels(labels);
    const std::optional<imageview::LoupeLayout> loupe = CurrentLoupe();
    // Remembered for the mouse and key handlers: a loupe on screen needs one more redraw to
    // disappear, even when CurrentLoupe no longer gives one.
    loupeDrawn = loupe && loupeBitmap;
    if (loupeDrawn) {
        FillLoupePixels(*loupe);
        DrawLoupe(*loupe);
    }
}

void CImageViewMarker::FillLoupePixels(const imageview::LoupeLayout& loupe)
{
    constexpr int Side = imageview::LoupeSourcePixels;
    // The whole buffer is reset first, because the copy below fills only the part on the image and
    // the rest would keep pixels of the previous spot.
    for (std::size_t i = 0; i < loupePixels.size(); i += 4)
        std::copy(std::begin(LoupeOutside), std::end(LoupeOutside), loupePixels.begin() + std::ptrdiff_t(i));
    // The part of the loupe's square that lies on the image.
    const int left = std::max(loupe.sourceLeft, 0);
    // Clips the square to the image. With sourceLeft = -3, left becomes 0 and the copy starts at
    // loupe column 0 - (-3) = 3, leaving three background columns.
    const int top = std::max(loupe.sourceTop, 0);
    const int right = std::min(loupe.sourceLeft + Side, int(GetImageWidth()));
    const int bottom = std::min(loupe.sourceTop + Side, int(GetImageHeight()));
    // A square wholly outside the image gives an empty or inverted range, which must not reach
    // Lock.
    if (left < right && top < bottom) {
        // WICRect takes x, y, width and height, not the right and bottom edges.
        const WICRect rect{left, top, right - left, bottom - top};
        // The data pointer is valid only while this lock lives, so the copying stays inside its
        // scope. It points at the locked rectangle's first pixel; source rows therefore count from
        // `top`, destination rows from sourceTop.
        ComPtr<IWICBitmapLock> lock;
        UINT stride = 0;
        UINT size = 0;
        WICInProcPointer bits = nullptr;
        HRESULT hr = primaryImage.bitmap->Lock(&rect, WICBitmapLockRead, &lock);
        if (SUCCEEDED(hr) && lock)
            hr = lock->GetStride(&stride);
        if (SUCCEEDED(hr) && lock)
            hr = lock->GetDataPointer(&size, &bits);
        // Without the image's pixels the loupe shows the background; the frame still shows the spot.
        if (SUCCEEDED(hr) && bits) {
            // The decoder wrote R, G, B, A, opaque: the bitmap's premultiplied bytes as they are.
            for (int y = top; y < bottom; ++y)
                std::copy_n(bits + std::size_t(y - top) * stride, std::size_t(right - left) * 4,
                    loupePixels.begin() + (std::ptrdiff_t(y - loupe.sourceTop) * Side + (left - loupe.sourceLeft)) * 4);
        }
    }
    loupeBitmap->CopyFromMemory(nullptr, loupePixels.data(), UINT32(Side * 4));
}

void CImageViewMarker::DrawLoupe(const imageview::LoupeLayout& loupe)
{
    const float x0 = loupe.topLeft.x;
    const float y0 = loupe.topLeft.y;
    const float x1 = x0 + imageview::LoupeSide;
    const float y1 = y0 + imageview::LoupeSide;
    const imageview::ClientPoint spot = loupe.spot;
    const auto strokeStyle = ComPtr<ID2D1StrokeStyle>::Attach(CGlobal::GetStrokeStyle());
    d2dRenderTarget->BeginDraw();
    // Nearest-neighbour scaling keeps every image pixel a sharp square instead of blurring it into
    // its neighbours.
    d2dRenderTarget->DrawBitmap(loupeBitmap.Get(), D2D1_RECT_F{x0, y0, x1, y1}, 1.0f,
        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    // Listed in order around the frame, so joining corner i to (i + 1) % 4 closes it: the last
    // side runs from corner 3 to corner 0.
    const D2D1_POINT_2F corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const D2D1_POINT_2F arms[][2] = {
        {{spot.x - LoupeCrossArm, spot.y}, {spot.x - LoupeCrossGap, spot.y}},
        {{spot.x + LoupeCrossGap, spot.y}, {spot.x + LoupeCrossArm, spot.y}},
        {{spot.x, spot.y - LoupeCrossArm}, {spot.x, spot.y - LoupeCrossGap}},
        {{spot.x, spot.y + LoupeCrossGap}, {spot.x, spot.y + LoupeCrossArm}},
    };
    // The wide light line must come first; the 1-pixel dark line on its middle then leaves one
    // light pixel on either side.
    for (const auto& [colour, width] : {std::pair{LoupeFrameLight, 3.0f}, std::pair{LoupeFrameDark, 1.0f}}) {
        markerBrush->SetColor(colour);
        for (int i = 0; i < 4; ++i)
            d2dRenderTarget->DrawLine(corners[i], corners[(i + 1) % 4], markerBrush.Get(), width, strokeStyle.Get());
        for (const auto& arm : arms)
            d2dRenderTarget->DrawLine(arm[0], arm[1], markerBrush.Get(), width, strokeStyle.Get());
    }
    markerBrush->SetColor(markerColour);
    d2dRenderTarget->EndDraw();
}

void CImageViewMarker::DrawMarkers()
{
    const auto strokeStyle = ComPtr<ID2D1StrokeStyle>::Attach(CGlobal::GetStrokeStyle());
    d2dRenderTarget->BeginDraw();
    for (const Marker& marker : markers) {
        // Only the centre goes through the zoom; the radii are added in client pixels, which keeps
        // the circles the same size.
        const imageview::ClientPoint centre = ImageToClient(marker.x, marker.y);
        for (const MarkerRing& ring : MarkerRings) {
            markerBrush->SetColor(ring.colour);
            d2dRenderTarget->DrawEllipse({{centre.x, centre.y}, ring.radius, ring.radius}, markerBrush.Get(), ring.width,
                strokeStyle.Get());
        }
        // The rings have recoloured the shared brush, so the marker's colour is set again before
        // its own circle. A selected marker is filled, the others are outlines.
        markerBrush->SetColor(markerColour);
        const D2D1_ELLIPSE circle{{centre.x, centre.y}, MarkerRadius, MarkerRadius};
        if (marker.selected)
            d2dRenderTarget->FillEllipse(circle, markerBrush.Get());
        d2dRenderTarget->DrawEllipse(circle, markerBrush.Get(), MarkerOutlineWidth, strokeStyle.Get());
    }
    // Its result tells nothing the next frame would not redraw.
    d2dRenderTarget->EndDraw();
}

void CImageViewMarker::DrawPairLabels(const std::vector<PairLabel>& labels)
{
    // Strokes are collected for all markers before anything is drawn, because the passes below run
    // over all labels, not label by label.
    std::vector<imageview::LabelStroke> glyphs;
    std::vector<imageview::LabelStroke> crosses;
    for (size_t i = 0; i < markers.size(); ++i) {
        const imageview::ClientPoint centre = ImageToClient(markers[i].x, markers[i].y);
        const std::string label = imageview::PairLabelText(int(i), labels[i].error);
        const imageview::LabelPlace place = imageview::PlaceLabel(
            centre.x, centre.y, imageview::LabelWidth(label), GetClientWidth(), GetClientHeight());
        const std::vector<imageview::LabelStroke> text = imageview::LabelStrokes(label, place.left, place.top);
        glyphs.insert(glyphs.end(), text.begin(), text.end());
        if (labels[i].rejected) {
            const float d = CrossHalfSide;
            crosses.push_back({centre.x - d, centre.y - d, centre.x + d, centre.y + d});
            crosses.push_back({centre.x + d, centre.y - d, centre.x - d, centre.y + d});
        }
    }
    const auto strokeStyle = ComPtr<ID2D1StrokeStyle>::Attach(CGlobal::GetStrokeStyle());
    const auto draw = [&](const std::vector<imageview::LabelStroke>& strokes, FLOAT width) {
        for (const imageview::LabelStroke& stroke : strokes)
            d2dRenderTarget->DrawLine({stroke.x1, stroke.y1}, {stroke.x2, stroke.y2}, labelBrush.Get(), width,
                                      strokeStyle.Get());
    };
    d2dRenderTarget->BeginDraw();
    // Every halo first, so that no label's halo covers a neighbour's strokes.
    labelBrush->SetColor(LabelHalo);
    draw(glyphs, imageview::LabelHaloWidth);
    draw(crosses, imageview::LabelHaloWidth);
    labelBrush->SetColor(markerColour);
    draw(crosses, LabelStrokeWidth);
    labelBrush->SetColor(LabelInk);
    draw(glyphs, LabelStrokeWidth);
    d2dRenderTarget->EndDraw();
}

// ---- Mouse ------------------------------------------------------------------------------

bool CImageViewMarker::OnImageLButtonDown(int x, int y)
{
    draggingMarker = false;
    float imageX = 0.0f;
    float imageY = 0.0f;
    if (!HasImage() || !ClientToImage(x, y, &imageX, &imageY))
        return true;
    const int hit = imageview::HitMarker(markers, imageX, imageY, GetZoom());
    if (hit < 0)
        return true; // the base pans; the selection stays
    // A click on the marker already selected starts a drag without a notice; SelectMarker is
    // silent, so a real change is reported separately.
    if (!markers[size_t(hit)].selected) {
        SelectMarker(hit);
        NotifyMarkerSelected(hit);
    }
    draggingMarker = true;
    // With the capture, moves and the button's release still arrive when the pointer leaves the
    // control, and losing it is what ends the drag.
    SetCapture();
    return false;
}

bool CImageViewMarker::OnImageLButtonUp(int, int)
{
    if (!draggingMarker)
        return true;
    // The dragging flag is left set on purpose: OnImageCaptureChanged clears it and reports the
    // edit, so a release and a capture lost in another way end alike.
    ReleaseCapture();
    return false;
}

// The exchange clears the flag before the redraw, so CurrentLoupe no longer takes the drag's
// branch, and a second call reports no second edit.
bool CImageViewMarker::OnImageCaptureChanged()
{
    // However the drag ends, it is one edit (a click that moved nothing changes nothing).
    if (std::exchange(draggingMarker, false)) {
        DrawScene(); // without the loupe
        NotifyEdited("Move marker");
    }
    return true;
}

bool CImageViewMarker::OnImageRButtonDown(int x, int y)
{
    float imageX = 0.0f;
    float imageY = 0.0f;
    if (!HasImage() || !partner || !partner->HasImage() || !ClientToImage(x, y, &imageX, &imageY))
        return true;
    // Marker i pairs with the partner's marker i: while the lists differ in length (a project
    // read with one image missing), a new marker would pair with the wrong one.
    if (partner->MarkerCount() != MarkerCount())
        return true;
    AddMarker(imageX, imageY);
    SelectMarker(MarkerCount() - 1);
    const imageview::RelativePosition relative = imageview::ToRelative({imageX, imageY}, GetImageRect());
    // The partner adds its marker during this call, so both lists have the new pair before the
    // edit is reported in the next line. selectedIndex is the new marker's index, set by
    // SelectMarker.
    NotifyMarkerAdded(selectedIndex, relative.x, relative.y);
    NotifyEdited("Add marker");
    return false;
}

bool CImageViewMarker::OnImageMouseMove(int x, int y)
{
    // Stored before anything else, since CurrentLoupe places the loupe by it.
    pointer = imageview::ClientPoint{float(x), float(y)};
    if (!draggingMarker) {
        // The loupe follows the pointer, or goes with Shift.
        if (loupeDrawn || CurrentLoupe())
            DrawScene();
        return true;
    }
    float imageX = 0.0f;
    float imageY = 0.0f;
    // Outside the image the marker stays at its last position; the view never pans meanwhile.
    if (ClientToImage(x, y, &imageX, &imageY) && GetSelectedMarker() >= 0) {
        Marker& marker = markers[size_t(selectedIndex)];
        marker.x = imageX;
        marker.y = imageY;
        DrawWithPartner();
    } else {
        // The loupe moves with the pointer even where the marker stays.
        DrawScene();
    }
    return false;
}

void CImageViewMarker::OnImageMouseLeave()
{
    // Without a pointer the Shift loupe has no place and vanishes; a drag's loupe falls back to
    // the marker's own position.
    pointer.reset();
    if (loupeDrawn)
        DrawScene();
}

void CImageViewMarker::mouseMoveEvent(QMouseEvent* event)
{
    // Taken from each move before the base handles it, so the loupe follows the real key state
    // even if a press or release never reached the event filter.
    shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    CImageViewBase::mouseMoveEvent(event);
}

bool CImageViewMarker::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the whole application's events, and one key press can pass through several
    // objects. Comparing with shiftHeld lets only the first sighting redraw, and auto-repeats are
    // skipped. The type test must come before the casts, which hold only for key events.
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat() && shiftHeld != press) {
        shiftHeld = press;
        if (isVisible() && (loupeDrawn || CurrentLoupe()))
            DrawScene();
    }
    // The key event is always handed on, so Shift keeps its meaning for the focused widget unless
    // the base filters it.
    return CImageViewBase::eventFilter(watched, event);
}
