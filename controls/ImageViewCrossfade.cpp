#include "controls/ImageViewCrossfade.h"

#include "graphics/ComHelpers.h"
#include "platform/framework/Archive.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using gpu::ComPtr;

namespace {

constexpr float OverlayOpacity = 0.35f;
constexpr D2D1_COLOR_F BrushRingDark{0.0f, 0.0f, 0.0f, 0.8f};
constexpr D2D1_COLOR_F BrushRingLight{1.0f, 1.0f, 1.0f, 0.9f};
constexpr D2D1_COLOR_F OutlineColour{1.0f, 0.9f, 0.0f, 1.0f};
// A press and release this close (client pixels) is a click, not a pan.
constexpr float ClickSlack = 3.0f;
constexpr D2D1_COLOR_F MaskPaint{1.0f, 1.0f, 1.0f, 1.0f};
constexpr D2D1_COLOR_F MaskErase{0.0f, 0.0f, 0.0f, 1.0f};

ComPtr<ID2D1StrokeStyle> SharedStrokeStyle()
{
    return Adopt(CGlobal::GetStrokeStyle());
}

// The image's size in image pixels, which bounds what a stroke can paint.
struct ImageExtent {
    float width;
    float height;
};

ImageExtent ExtentOf(const CImageViewBase& control)
{
    return {float(control.GetImageWidth()), float(control.GetImageHeight())};
}

void DrawStroke(ID2D1RenderTarget* target, const PeepholeStroke& stroke, ID2D1Brush* brush, ID2D1StrokeStyle* style,
                ImageExtent image)
{
    if (const std::optional<PeepholeStroke> drawn = StrokeOnImage(stroke, image.width, image.height))
        target->DrawLine({drawn->x1, drawn->y1}, {drawn->x2, drawn->y2}, brush, drawn->width, style);
}

// Draws loaded strokes on the overlay, when it and its brush exist, and ends drawing and
// gives the brush back the paint mode's colour however the loading ends, so that an archive
// error leaves the overlay usable.
class OverlayReplay {
public:
    OverlayReplay(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const D2D1_COLOR_F& modeColour,
                  ImageExtent image)
        : target(brush ? target : nullptr), brush(brush), modeColour(modeColour), style(SharedStrokeStyle()),
          image(image)
    {
        if (this->target)
            this->target->BeginDraw();
    }
    ~OverlayReplay() { End(); }
    OverlayReplay(const OverlayReplay&) = delete;
    OverlayReplay& operator=(const OverlayReplay&) = delete;

    void Draw(const PeepholeStroke& stroke)
    {
        if (!target)
            return;
        brush->SetColor(stroke.paint ? CImageViewCrossfade::PaintColour : CImageViewCrossfade::EraseColour);
        DrawStroke(target, stroke, brush, style.Get(), image);
    }

    void End()
    {
        if (!target)
            return;
        target->EndDraw();
        brush->SetColor(modeColour);
        target = nullptr;
    }

private:
    ID2D1RenderTarget* target;
    ID2D1SolidColorBrush* brush;
    D2D1_COLOR_F modeColour;
    ComPtr<ID2D1StrokeStyle> style;
    ImageExtent image;
};

// One result row: 0xFF where the mask surface pixel (B, G, R, A) has any coverage, the
// anti-aliased rim too, and the validity pixel is set; else 0. The mask stays two-valued:
// the blur softens it.
void CombineRow(const BYTE* coverage, const std::uint8_t* valid, std::uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = (coverage[std::size_t(x) * 4] != 0) & (valid[x] != 0) ? 0xFF : 0;
}

// The same over a base mask: where no stroke reached (alpha 0) the base's value stays,
// grey included; elsewhere the last stroke decides as above.
void CombineRowOverBase(const BYTE* coverage, const std::uint8_t* base, const std::uint8_t* valid, std::uint8_t* out,
                        int width)
{
    for (int x = 0; x < width; ++x) {
        const BYTE* pixel = coverage + std::size_t(x) * 4;
        const std::uint8_t value = pixel[3] == 0 ? base[x] : (pixel[0] != 0 ? 0xFF : 0);
        out[x] = valid[x] != 0 ? value : 0;
    }
}

// Strokes are replayed onto transparency over a base mask, so that the mask shows where none reached.
constexpr D2D1_COLOR_F NoStroke{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

CImageViewCrossfade::CImageViewCrossfade()
{
    // The brush circle shows the size; the cross shows its centre exactly.
    setCursor(Qt::CrossCursor);
    // Key events go to the focused widget, which is seldom this one.
    qApp->installEventFilter(this);
}

CImageViewCrossfade::~CImageViewCrossfade() = default;

// ---- Surfaces ---------------------------------------------------------------------------

void CImageViewCrossfade::LoadImages()
{
    // Nothing of the previous peephole may survive into the new image.
    peepholeBitmap.Reset();
    ForgetRegions();
    CreatePeepholeMaskSurface();
    OnD2DRenderTargetReleased();
    OnD2DRenderTargetCreated();
    fade = 0.5f;
}

void CImageViewCrossfade::CreatePeepholeMaskSurface()
{
    peepholeWicTarget.Reset();
    peepholeWicBitmap.Reset();
    const ComPtr<IWICImagingFactory> wicFactory = ComPtr<IWICImagingFactory>::Attach(CGlobal::GetWICFactory());
    HRESULT hr = wicFactory ? wicFactory->CreateBitmap(GetImageWidth(), GetImageHeight(), GUID_WICPixelFormat32bppPBGRA,
                                                       WICBitmapCacheOnDemand, &peepholeWicBitmap)
                            : E_POINTER;
    if (NotCreated(hr, peepholeWicBitmap.Get())) {
        LogFailure("CImageViewCrossfade::LoadImages() - unable to create readable WIC bitmap for peephole", hr);
        return;
    }
    const ComPtr<ID2D1Factory> d2dFactory = ComPtr<ID2D1Factory>::Attach(CGlobal::GetD2DFactory());
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    hr = d2dFactory ? d2dFactory->CreateWicBitmapRenderTarget(peepholeWicBitmap.Get(), properties, &peepholeWicTarget)
                    : E_POINTER;
    if (NotCreated(hr, peepholeWicTarget.Get()))
        LogFailure("CImageViewCrossfade::LoadImages() - unable to create WIC render target for peephole", hr);
}

void CImageViewCrossfade::OnD2DRenderTargetReleased()
{
    // The overlay's pixels stay in peepholeBitmap until the new target takes them over.
    strokeBrush.Reset();
    peepholeTarget.Reset();
    circleBrush.Reset();
}

void CImageViewCrossfade::OnD2DRenderTargetCreated()
{
    CreateOverlay();
    CreateCircleBrush();
}

void CImageViewCrossfade::CreateOverlay()
{
    const ComPtr<ID2D1Bitmap> kept = std::move(peepholeBitmap);
    if (!CreatePeepholeTarget())
        return;
    peepholeTarget->GetBitmap(&peepholeBitmap);
    if (kept && peepholeBitmap) {
        peepholeBitmap->CopyFromBitmap(nullptr, kept.Get(), nullptr);
    } else {
        ResetOverlay();
    }
    CreateStrokeBrush();
}

bool CImageViewCrossfade::CreatePeepholeTarget()
{
    // Before any image (size 0 x 0) there is nothing to paint on; LoadImages makes the real one.
    if (!d2dRenderTarget || GetImageWidth() == 0 || GetImageHeight() == 0)
        return false;
    const D2D1_SIZE_F size = D2D1::SizeF(float(GetImageWidth()), float(GetImageHeight()));
    const D2D1_SIZE_U pixelSize = D2D1::SizeU(GetImageWidth(), GetImageHeight());
    const HRESULT hr = d2dRenderTarget->CreateCompatibleRenderTarget(size, pixelSize, &peepholeTarget);
    if (NotCreated(hr, peepholeTarget.Get())) {
        LogFailure("CImageViewCrossfade::OnD2DRenderTargetCreated() - unable to create render target for peephole", hr);
        return false;
    }
    return true;
}

void CImageViewCrossfade::FillPeephole(const D2D1_COLOR_F& colour)
{
    if (!peepholeTarget)
        return;
    peepholeTarget->BeginDraw();
    peepholeTarget->Clear(colour);
    peepholeTarget->EndDraw();
}

void CImageViewCrossfade::ResetOverlay()
{
    if (!BaseMaskFits() || !PaintBaseMaskOnOverlay())
        FillPeephole(EraseColour);
}

bool CImageViewCrossfade::PaintBaseMaskOnOverlay()
{
    if (!peepholeBitmap)
        return false;
    // Opaque premultiplied pixels, mixed from the erase tint (0) to the paint tint (255), in the
    // bitmap's byte order; one row at a time keeps a 24-megapixel mask from doubling in memory.
    const bool redFirst = peepholeBitmap->GetPixelFormat().format == DXGI_FORMAT_R8G8B8A8_UNORM;
    const int width = baseMask.cols;
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int y = 0; y < baseMask.rows; ++y) {
        const std::uint8_t* value = baseMask.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = row.data() + std::size_t(x) * 4;
            pixel[redFirst ? 0 : 2] = std::uint8_t(255 - value[x]);
            pixel[1] = value[x];
            pixel[redFirst ? 2 : 0] = 0;
            pixel[3] = 0xFF;
        }
        const D2D1_RECT_U rect{0, UINT32(y), UINT32(width), UINT32(y + 1)};
        const HRESULT hr = peepholeBitmap->CopyFromMemory(&rect, row.data(), UINT32(row.size()));
        if (FAILED(hr)) {
            LogFailure("CImageViewCrossfade::SetBaseMask() - unable to show the base mask on the overlay", hr);
            return false;
        }
    }
    return true;
}

bool CImageViewCrossfade::FitsImage(const cv::Mat& mask) const
{
    return mask.rows == int(GetImageHeight()) && mask.cols == int(GetImageWidth()) && mask.type() == CV_8UC1;
}

bool CImageViewCrossfade::BaseMaskFits() const
{
    return FitsImage(baseMask);
}

void CImageViewCrossfade::SetBaseMask(const cv::Mat& mask)
{
    // Undo restores the same mask with every change of the result options: nothing to redraw.
    const bool same = mask.data == baseMask.data && mask.size() == baseMask.size();
    baseMask = mask;
    if (same || IsOffScreen() || !peepholeTarget)
        return;
    ResetOverlay();
    ReplayOnOverlay(0);
    DrawScene();
}

void CImageViewCrossfade::CreateStrokeBrush()
{
    const HRESULT hr = peepholeTarget->CreateSolidColorBrush(ModeColour(), &strokeBrush);
    if (NotCreated(hr, strokeBrush.Get()))
        LogFailure("CImageViewCrossfade::OnD2DRenderTargetCreated() - unable to create brush for peephole painting", hr);
}

void CImageViewCrossfade::CreateCircleBrush()
{
    if (!d2dRenderTarget)
        return;
    const HRESULT hr = d2dRenderTarget->CreateSolidColorBrush(BrushRingDark, &circleBrush);
    if (NotCreated(hr, circleBrush.Get()))
        LogFailure("CImageViewCrossfade::OnD2DRenderTargetCreated() - unable to create brush for the brush circle", hr);
}

void CImageViewCrossfade::OnImageCleared()
{
    CImageViewComposite::OnImageCleared();
    ForgetRegions();
    differenceImage.Release();
    flickering = false;
    strokes.clear();
    peepholeWicTarget.Reset();
    peepholeWicBitmap.Reset();
}

// ---- Painting ---------------------------------------------------------------------------

void CImageViewCrossfade::PaintSegment(const D2D1_POINT_2F& from, const D2D1_POINT_2F& to)
{
    const PeepholeStroke stroke{from.x, from.y, to.x, to.y, GetViewTransform().ClientToImageLength(brushSize),
                                paintMode};
    // Without the overlay the stroke still counts: the result mask is rebuilt from the list.
    if (peepholeTarget && strokeBrush) {
        peepholeTarget->BeginDraw();
        DrawStroke(peepholeTarget.Get(), stroke, strokeBrush.Get(), SharedStrokeStyle().Get(), ExtentOf(*this));
        peepholeTarget->EndDraw();
    }
    strokes.push_back(stroke);
    DrawScene();
}

// ---- Regions ----------------------------------------------------------------------------

void CImageViewCrossfade::ForgetRegions()
{
    regionLabels.release();
    regionStats.release();
    outlines.clear();
}

void CImageViewCrossfade::SetRegions(const cv::Mat& regions)
{
    ForgetRegions();
    if (!regions.empty() && FitsImage(regions)) {
        cv::Mat centroids;
        if (cv::connectedComponentsWithStats(regions, regionLabels, regionStats, centroids, 8, CV_32S) <= 1)
            regionLabels.release();
        else
            cv::findContours(regions, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    }
    DrawScene();
}

int CImageViewCrossfade::RegionAt(const imageview::ClientPoint& at)
{
    float x = 0.0f;
    float y = 0.0f;
    if (regionLabels.empty() || !ClientToImage(int(at.x), int(at.y), &x, &y))
        return 0;
    const int column = std::clamp(int(x + 0.5f), 0, regionLabels.cols - 1);
    const int row = std::clamp(int(y + 0.5f), 0, regionLabels.rows - 1);
    return regionLabels.at<int>(row, column);
}

bool CImageViewCrossfade::SetRegionInBaseMask(int label, std::uint8_t value)
{
    // Only the region's box is looked at; the copy is what makes the change an undo step.
    const cv::Rect box(regionStats.at<int>(label, cv::CC_STAT_LEFT), regionStats.at<int>(label, cv::CC_STAT_TOP),
                       regionStats.at<int>(label, cv::CC_STAT_WIDTH), regionStats.at<int>(label, cv::CC_STAT_HEIGHT));
    const cv::Mat inRegion = regionLabels(box) == label;
    const cv::Mat old = BaseMaskFits() ? baseMask : cv::Mat::zeros(regionLabels.size(), CV_8UC1);
    if (cv::countNonZero((old(box) != value) & inRegion) == 0)
        return false;
    cv::Mat changed = old.clone();
    changed(box).setTo(value, inRegion);
    SetBaseMask(changed);
    return true;
}

bool CImageViewCrossfade::OnImageLButtonDown(int x, int y)
{
    pressed = imageview::ClientPoint{float(x), float(y)};
    return true; // the press still starts a pan
}

void CImageViewCrossfade::OnLButtonUp(UINT flags, QPoint point)
{
    CImageViewComposite::OnLButtonUp(flags, point);
    const std::optional<imageview::ClientPoint> from = std::exchange(pressed, std::nullopt);
    const imageview::ClientPoint at{float(point.x()), float(point.y())};
    if (!from || std::abs(from->x - at.x) > ClickSlack || std::abs(from->y - at.y) > ClickSlack)
        return;
    const int label = RegionAt(at);
    const bool remove = (flags & MK_SHIFT) != 0;
    if (label > 0 && SetRegionInBaseMask(label, remove ? 0 : 0xFF))
        NotifyEdited(remove ? "Remove region" : "Add region");
}

bool CImageViewCrossfade::OnImageRButtonDown(int x, int y)
{
    isPainting = false;
    if (!HasImage())
        return true;
    D2D1_POINT_2F point{};
    if (!ClientToImage(x, y, &point.x, &point.y))
        return true;
    lastPoint = point;
    isPainting = true;
    PaintSegment(lastPoint, lastPoint);
    SetCapture();
    return false;
}

bool CImageViewCrossfade::OnImageMouseMove(int x, int y)
{
    if (HasImage()) {
        pointer = imageview::ClientPoint{float(x), float(y)};
        // Painting redraws with the segment below.
        if (!isPainting)
            DrawScene();
    }
    if (!isPainting)
        return true;
    D2D1_POINT_2F point{};
    // Outside the image nothing is drawn; coming back joins from the last point inside.
    if (ClientToImage(x, y, &point.x, &point.y)) {
        PaintSegment(lastPoint, point);
        lastPoint = point;
    }
    return false;
}

void CImageViewCrossfade::OnImageMouseLeave()
{
    if (std::exchange(pointer, std::nullopt))
        DrawScene();
}

bool CImageViewCrossfade::OnImageRButtonUp(int, int)
{
    if (!isPainting)
        return true;
    // The loss of capture ends the painting (OnImageCaptureChanged).
    ReleaseCapture();
    return false;
}

bool CImageViewCrossfade::OnImageCaptureChanged()
{
    // One stroke, from the press to the loss of the capture, is one edit.
    if (std::exchange(isPainting, false))
        NotifyEdited(paintMode ? "Paint" : "Erase");
    return true;
}

void CImageViewCrossfade::SetPaintMode(bool paint)
{
    paintMode = paint;
    if (strokeBrush)
        strokeBrush->SetColor(ModeColour());
}

void CImageViewCrossfade::SetBrushSize(float size)
{
    brushSize = imageview::ClampBrushSize(size);
    if (pointer)
        DrawScene();
}

void CImageViewCrossfade::ClearPeephole()
{
    strokes.clear();
    ResetOverlay();
    DrawScene();
}

void CImageViewCrossfade::SetStrokes(std::vector<PeepholeStroke> newStrokes)
{
    // A list that only grows (a redone stroke) is drawn onto the overlay as it stands; any
    // other change paints the overlay again from the start.
    const bool grows = newStrokes.size() >= strokes.size()
        && std::equal(strokes.begin(), strokes.end(), newStrokes.begin());
    if (!grows)
        ResetOverlay();
    {
        const ImageExtent image = ExtentOf(*this);
        OverlayReplay replay(peepholeTarget.Get(), strokeBrush.Get(), ModeColour(), image);
        const std::size_t first = grows ? strokes.size() : FirstVisibleStroke(newStrokes, image.width, image.height);
        for (std::size_t i = first; i < newStrokes.size(); ++i)
            replay.Draw(newStrokes[i]);
    }
    strokes = std::move(newStrokes);
    DrawScene();
}

// ---- Check views ------------------------------------------------------------------------

void CImageViewCrossfade::ShowDifference(const cv::Mat& difference)
{
    differenceImage.Release();
    if (!difference.empty() && HasImage())
        LoadImageData(difference, differenceImage);
    DrawScene();
}

void CImageViewCrossfade::SetFlicker(bool on)
{
    if (on == flickering || !HasImage())
        return;
    flickering = on;
    DrawScene();
}

ID3D11ShaderResourceView* CImageViewCrossfade::CheckViewImage() const
{
    if (flickering)
        return (fade >= 0.5f ? primaryImage : secondaryImage).view.Get();
    return differenceImage.view.Get();
}

void CImageViewCrossfade::BindPixelShader()
{
    if (!CheckViewImage()) {
        CImageViewComposite::BindPixelShader();
        return;
    }
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    const ComPtr<ID3D11PixelShader> shader = Adopt(CGlobal::GetSimplePixelShader());
    if (context)
        context->PSSetShader(shader.Get(), nullptr, 0);
}

void CImageViewCrossfade::BindShaderResources()
{
    ID3D11ShaderResourceView* const shown = CheckViewImage();
    if (!shown) {
        CImageViewComposite::BindShaderResources();
        return;
    }
    const ComPtr<ID3D11DeviceContext> context = Adopt(CGlobal::GetDeviceContext());
    ID3D11ShaderResourceView* const views[] = {shown};
    if (context)
        context->PSSetShaderResources(0, 1, views);
}

bool CImageViewCrossfade::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && !key->isAutoRepeat())
            SetFlicker(press);
    }
    return CImageViewComposite::eventFilter(watched, event);
}

void CImageViewCrossfade::DrawOverlay()
{
    if (!d2dRenderTarget || !peepholeBitmap)
        return;
    if (CheckViewImage()) {
        // A check view shows the whole photo; the brush still shows where it would paint.
        d2dRenderTarget->BeginDraw();
        DrawBrushCircle();
        d2dRenderTarget->EndDraw();
        return;
    }
    // Destination: the outermost pixel centres, bottom-left (P) and top-right (Q), in client
    // pixels. Source: the same corners converted back from whole client pixels, so both
    // rectangles name the bottom row first and the bitmap keeps its orientation.
    const imageview::ClientPoint p = ImageToClient(0.0f, float(GetImageHeight() - 1));
    const imageview::ClientPoint q = ImageToClient(float(GetImageWidth() - 1), 0.0f);
    D2D1_POINT_2F sourceP{};
    D2D1_POINT_2F sourceQ{};
    ClientToImage(int(p.x), int(p.y), &sourceP.x, &sourceP.y);
    ClientToImage(int(q.x), int(q.y), &sourceQ.x, &sourceQ.y);
    d2dRenderTarget->BeginDraw();
    d2dRenderTarget->DrawBitmap(peepholeBitmap.Get(), D2D1::RectF(p.x, p.y, q.x, q.y), OverlayOpacity,
                                D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                                D2D1::RectF(sourceP.x, sourceP.y, sourceQ.x, sourceQ.y));
    DrawRegionOutlines();
    DrawBrushCircle();
    d2dRenderTarget->EndDraw();
}

void CImageViewCrossfade::DrawRegionOutlines()
{
    if (outlines.empty() || !circleBrush)
        return;
    circleBrush->SetColor(OutlineColour);
    for (const std::vector<cv::Point>& outline : outlines) {
        imageview::ClientPoint from = ImageToClient(float(outline.back().x), float(outline.back().y));
        for (const cv::Point& corner : outline) {
            const imageview::ClientPoint to = ImageToClient(float(corner.x), float(corner.y));
            d2dRenderTarget->DrawLine({from.x, from.y}, {to.x, to.y}, circleBrush.Get(), 1.5f);
            from = to;
        }
    }
}

void CImageViewCrossfade::DrawBrushCircle()
{
    if (!pointer || !circleBrush)
        return;
    // A dark ring inside a light one reads on any photo.
    const float radius = brushSize * 0.5f;
    const D2D1_POINT_2F centre{pointer->x, pointer->y};
    for (const auto& [offset, colour] : {std::pair{-0.75f, BrushRingDark}, std::pair{0.75f, BrushRingLight}}) {
        circleBrush->SetColor(colour);
        d2dRenderTarget->DrawEllipse({centre, radius + offset, radius + offset}, circleBrush.Get(), 1.5f);
    }
}

// ---- Result mask ------------------------------------------------------------------------

cv::Mat CImageViewCrossfade::GetPeephole()
{
    cv::Mat result(int(GetImageHeight()), int(GetImageWidth()), CV_8UC1);
    if (!ReplayStrokesIntoMaskSurface() || !CombineWithValidityMask(result))
        result.setTo(cv::Scalar::all(0));
    return result;
}

bool CImageViewCrossfade::ReplayStrokesIntoMaskSurface()
{
    if (!peepholeWicTarget)
        return false;
    ComPtr<ID2D1SolidColorBrush> brush;
    const HRESULT hr = peepholeWicTarget->CreateSolidColorBrush(MaskPaint, &brush);
    if (NotCreated(hr, brush.Get())) {
        LogFailure("CImageViewCrossfade::GetPeephole() - unable to create brush for WIC render target", hr);
        return false;
    }
    const ComPtr<ID2D1StrokeStyle> style = SharedStrokeStyle();
    peepholeWicTarget->BeginDraw();
    peepholeWicTarget->Clear(baseMask.empty() ? MaskErase : NoStroke);
    const ImageExtent image = ExtentOf(*this);
    for (std::size_t i = FirstVisibleStroke(strokes, image.width, image.height); i < strokes.size(); ++i) {
        brush->SetColor(strokes[i].paint ? MaskPaint : MaskErase);
        DrawStroke(peepholeWicTarget.Get(), strokes[i], brush.Get(), style.Get(), image);
    }
    peepholeWicTarget->EndDraw();
    return true;
}

bool CImageViewCrossfade::CombineWithValidityMask(cv::Mat& result)
{
    const int width = int(GetImageWidth());
    const int height = int(GetImageHeight());
    // A validity mask smaller than the image marks nothing valid rather than being overrun.
    if (displayedMask.type() != CV_8UC1 || displayedMask.cols < width || displayedMask.rows < height)
        return false;

    const WICRect rect{0, 0, width, height};
    ComPtr<IWICBitmapLock> lock;
    UINT stride = 0;
    UINT size = 0;
    WICInProcPointer bits = nullptr;
    HRESULT hr = peepholeWicBitmap->Lock(&rect, WICBitmapLockRead, &lock);
    if (SUCCEEDED(hr) && lock)
        hr = lock->GetStride(&stride);
    if (SUCCEEDED(hr) && lock)
        hr = lock->GetDataPointer(&size, &bits);
    if (NotCreated(hr, lock.Get()) || !bits) {
        LogFailure("CImageViewCrossfade::GetPeephole() - unable to lock WIC bitmap bits", hr);
        return false;
    }

    const cv::Mat& validity = displayedMask;
    const bool overBase = BaseMaskFits();
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const BYTE* coverage = bits + std::size_t(y) * stride;
            if (overBase)
                CombineRowOverBase(coverage, baseMask.ptr<std::uint8_t>(y), validity.ptr<std::uint8_t>(y),
                                   result.ptr<std::uint8_t>(y), width);
            else
                CombineRow(coverage, validity.ptr<std::uint8_t>(y), result.ptr<std::uint8_t>(y), width);
        }
    });
    return true;
}

// ---- Project file -----------------------------------------------------------------------

void CImageViewCrossfade::Serialize(fw::Archive& archive)
{
    if (archive.IsStoring())
        StoreStrokes(archive);
    else
        LoadStrokes(archive);
}

void CImageViewCrossfade::StoreStrokes(fw::Archive& archive) const
{
    StoreStrokeList(archive, strokes);
}

void CImageViewCrossfade::LoadStrokes(fw::Archive& archive)
{
    // Strokes are read and kept even when the overlay cannot show them, so the next save
    // writes them back. They are drawn once all are read (or the archive fails), from the
    // last one that covers the image, which paints over all before it.
    const std::size_t first = strokes.size();
    try {
        LoadStrokeList(archive, strokes);
    } catch (...) {
        ReplayOnOverlay(first);
        throw;
    }
    ReplayOnOverlay(first);
    DrawScene();
}

void CImageViewCrossfade::ReplayOnOverlay(std::size_t first)
{
    if (IsOffScreen())
        return;
    const ImageExtent image = ExtentOf(*this);
    const std::vector<PeepholeStroke> loaded(strokes.begin() + std::ptrdiff_t(first), strokes.end());
    OverlayReplay replay(peepholeTarget.Get(), strokeBrush.Get(), ModeColour(), image);
    for (std::size_t i = FirstVisibleStroke(loaded, image.width, image.height); i < loaded.size(); ++i)
        replay.Draw(loaded[i]);
}
