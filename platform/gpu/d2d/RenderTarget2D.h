/*
 * Turns the drawing interface into calls on one Painter2D that is active only between BeginDraw
 * and EndDraw. BeginDraw obtains the pixels from the derived target and starts the painter on
 * them; the drawing calls forward to it and return no errors; EndDraw finishes the painting, gives
 * the pixels back and reports the bracket's outcome from drawState. Outside a bracket, or when no
 * pixels were obtained, the painter is inactive and drawing calls do nothing. Format and DPI are
 * kept here and also serve as the parent's values for compatible targets.
 */
#pragma once
// Implementation base of the 2-D render targets: the drawing calls, brushes, compatible
// targets and the begin/end bracket. A derived target says where its pixels are: AcquirePixels
// gives the image to paint on for one BeginDraw/EndDraw bracket, ReleasePixels gives it back.

#include "platform/gpu/d2d/Bitmap2D.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/d2d/Painter2D.h"
#include "platform/gpu/d2d/SolidColorBrush2D.h"

#include <utility>

namespace gpu {

// Makes a bitmap target compatible with a parent's format and DPI (RenderTarget2D.cpp).
HRESULT CreateCompatibleTarget(ID2D1Factory* factory, D2D1_PIXEL_FORMAT parentFormat, FLOAT parentDpiX,
                               FLOAT parentDpiY, D2D1_SIZE_F parentSize, const D2D1_SIZE_F* desiredSize,
                               const D2D1_SIZE_U* desiredPixelSize, const D2D1_PIXEL_FORMAT* desiredFormat,
                               ID2D1BitmapRenderTarget** target);

template <typename Interface>
class RenderTarget2D : public Object<Interface> {
public:
    // The temporary ComPtr takes a reference of its own and Detach passes it to the caller, who
    // must release it; the member keeps its reference.
    void GetFactory(ID2D1Factory** out) override { *out = ComPtr<ID2D1Factory>(factory).Detach(); }

    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* brushProperties,
                                  ID2D1SolidColorBrush** brush) override
    {
        if (!brush)
            return E_INVALIDARG;
        *brush = nullptr;
        HRESULT result;
        if (TakeCreationFault("ID2D1RenderTarget::CreateSolidColorBrush", result))
            return result;
        if (!color)
            return E_INVALIDARG;
        *brush = new SolidColorBrush2D(factory.Get(), *color, brushProperties ? brushProperties->opacity : 1.0f);
        return S_OK;
    }

    HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize, const D2D1_SIZE_U* desiredPixelSize,
                                         const D2D1_PIXEL_FORMAT* desiredFormat,
                                         D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS,
                                         ID2D1BitmapRenderTarget** target) override
    {
        if (!target)
            return E_INVALIDARG;
        *target = nullptr;
        HRESULT result;
        if (TakeCreationFault("ID2D1RenderTarget::CreateCompatibleRenderTarget", result))
            return result;
        // GetSize gives the parent's size in device-independent units, not pixels, so it goes
        // along with the DPI. The options argument is ignored.
        return CreateCompatibleTarget(factory.Get(), format, dpiX, dpiY, GetSize(), desiredSize, desiredPixelSize,
                                      desiredFormat, target);
    }

    void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, FLOAT strokeWidth,
                  ID2D1StrokeStyle* strokeStyle) override
    {
        painter.DrawLine(point0, point1, brush, strokeWidth, strokeStyle);
    }
    void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT strokeWidth,
                     ID2D1StrokeStyle* strokeStyle) override
    {
        if (ellipse)
            painter.DrawEllipse(*ellipse, brush, strokeWidth, strokeStyle);
    }
    void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override
    {
        if (ellipse)
            painter.FillEllipse(*ellipse, brush);
    }
    void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, FLOAT opacity,
                    D2D1_BITMAP_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle) override
    {
        painter.DrawBitmap(bitmap, destinationRectangle, opacity, interpolationMode, sourceRectangle);
    }
    void Clear(const D2D1_COLOR_F* clearColor) override
    {
        // Without a colour the target is cleared to transparent black.
        painter.Clear(clearColor ? *clearColor : D2D1_COLOR_F{0, 0, 0, 0});
    }

    void BeginDraw() override
    {
        // A nested BeginDraw leaves the running bracket and its pixels alone; the error shows up
        // as the result of the EndDraw that closes it.
        if (drawing) {
            drawState = D2DERR_WRONG_STATE;
            return;
        }
        drawing = true;
        QImage* image = nullptr;
        // The bracket counts as open even if this fails: drawing calls then have no effect, and
        // EndDraw must still be called and returns the failure.
        drawState = AcquirePixels(image);
        if (SUCCEEDED(drawState) && image)
            painter.Begin(*image, dpiX, dpiY, PaintedTiles());
    }

    HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override
    {
        if (tag1)
            *tag1 = 0;
        if (tag2)
            *tag2 = 0;
        if (!drawing)
            return D2DERR_WRONG_STATE;
        // Must come before ReleasePixels, because End still paints the shapes that were waiting
        // and needs the image for it.
        painter.End();
        ReleasePixels();
        drawing = false;
        // Taken only after the bracket is closed, so an injected failure replaces the result but
        // the next BeginDraw starts normally.
        if (const HRESULT fault = TakeFault("ID2D1RenderTarget::EndDraw"); FAILED(fault))
            return fault;
        return std::exchange(drawState, S_OK);
    }

    D2D1_PIXEL_FORMAT GetPixelFormat() override { return format; }
    void SetDpi(FLOAT x, FLOAT y) override
    {
        // 0, 0 restores the default; a negative or a single 0 is ignored, as documented.
        if (x == 0 && y == 0)
            x = y = 96.0f;
        // Both must be positive, which also keeps GetSize from dividing by zero; 144, 0 changes
        // nothing. Inside a bracket GetSize follows at once, while painting keeps the scale given
        // to Begin until the next BeginDraw.
        if (x > 0 && y > 0)
            dpiX = x, dpiY = y;
    }
    void GetDpi(FLOAT* x, FLOAT* y) override
    {
        *x = dpiX;
        *y = dpiY;
    }
    D2D1_SIZE_F GetSize() override
    {
        // Pixels to units of 1/96 inch: 640 pixels at 192 DPI are 640 * 96 / 192 = 320 units.
        const D2D1_SIZE_U pixels = this->GetPixelSize();
        return {pixels.width * 96.0f / dpiX, pixels.height * 96.0f / dpiY};
    }

protected:
    // Each axis falls back to 96 by itself, unlike in SetDpi: 144, 0 gives 144 by 96 here.
    RenderTarget2D(ID2D1Factory* owner, D2D1_PIXEL_FORMAT pixelFormat, FLOAT x, FLOAT y)
        : factory(owner), format(pixelFormat), dpiX(x > 0 ? x : 96.0f), dpiY(y > 0 ? y : 96.0f)
    {
    }

    // The pixels to paint on for one bracket (image stays null when there are none to paint).
    virtual HRESULT AcquirePixels(QImage*& image) = 0;
    // Called by every EndDraw that closes a bracket, even if AcquirePixels failed or gave no
    // image, so an implementation must cope with having nothing to give back.
    virtual void ReleasePixels() = 0;
    // The tiles to keep up to date while painting, when the pixels keep any.
    virtual UniformTiles* PaintedTiles() { return nullptr; }

private:
    ComPtr<ID2D1Factory> factory;
    D2D1_PIXEL_FORMAT format;
    FLOAT dpiX;
    FLOAT dpiY;
    Painter2D painter;
    bool drawing = false;
    // The outcome of the current bracket: what AcquirePixels returned, or D2DERR_WRONG_STATE after
    // a nested BeginDraw.
    HRESULT drawState = S_OK;
};

} // namespace gpu
