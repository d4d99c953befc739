#pragma once
// The 2-D drawing services the controls call for their overlays and the peephole mask:
// a factory, render targets on a swap chain's surface, on a bitmap of their own or on an
// imaging bitmap, solid brushes, a stroke style, lines, ellipses and bitmaps. Only what the
// application uses is declared.
//
// Drawing is anti-aliased (partial coverage along every edge), in device-independent units
// of 1/96 inch; at the desktop DPI of 96 a unit is a pixel. Pixels are premultiplied.
// A target on a swap-chain surface draws over the surface's R, G, B, A bytes in place; a
// target on an imaging bitmap (32bppPBGRA) draws over the bitmap's B, G, R, A bytes in place.
//
// Every method that can fail asks gpu::TakeFault (FaultInjection.h) on entry under the name
// "Interface::Method", for example "ID2D1Factory::CreateStrokeStyle",
// "ID2D1RenderTarget::CreateCompatibleRenderTarget", "ID2D1RenderTarget::EndDraw"; the free
// function uses "D2D1CreateFactory".

#include "platform/gpu/com/Com.h"
#include "platform/gpu/dxgi/DXGI.h"

struct IWICBitmap;

// ---- Codes --------------------------------------------------------------------------------
constexpr HRESULT D2DERR_WRONG_STATE = MakeHResult(0x88990001);
// A failure of a hardware target; this layer never has it, tests inject it.
constexpr HRESULT D2DERR_RECREATE_TARGET = MakeHResult(0x8899000C);
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = MakeHResult(0x88982F80);

// ---- Plain types -------------------------------------------------------------------------
using D2D1_TAG = UINT64;

struct D2D1_COLOR_F {
    FLOAT r;
    FLOAT g;
    FLOAT b;
    FLOAT a;
};

struct D2D1_POINT_2F {
    FLOAT x;
    FLOAT y;
};

struct D2D1_POINT_2U {
    UINT32 x;
    UINT32 y;
};

struct D2D1_SIZE_F {
    FLOAT width;
    FLOAT height;
};

struct D2D1_SIZE_U {
    UINT32 width;
    UINT32 height;
};

struct D2D1_RECT_F {
    FLOAT left;
    FLOAT top;
    FLOAT right;
    FLOAT bottom;
};

struct D2D1_RECT_U {
    UINT32 left;
    UINT32 top;
    UINT32 right;
    UINT32 bottom;
};

struct D2D1_ELLIPSE {
    D2D1_POINT_2F point;
    FLOAT radiusX;
    FLOAT radiusY;
};

struct D2D1_MATRIX_3X2_F {
    FLOAT _11, _12;
    FLOAT _21, _22;
    FLOAT _31, _32;
};

enum D2D1_ALPHA_MODE : int32_t {
    D2D1_ALPHA_MODE_UNKNOWN = 0,
    D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
    D2D1_ALPHA_MODE_STRAIGHT = 2,
    D2D1_ALPHA_MODE_IGNORE = 3,
};

struct D2D1_PIXEL_FORMAT {
    DXGI_FORMAT format;
    D2D1_ALPHA_MODE alphaMode;
};

enum D2D1_RENDER_TARGET_TYPE : int32_t {
    D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
    D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
    D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};

enum D2D1_RENDER_TARGET_USAGE : int32_t {
    D2D1_RENDER_TARGET_USAGE_NONE = 0,
    D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
    D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2,
};

enum D2D1_FEATURE_LEVEL : int32_t {
    D2D1_FEATURE_LEVEL_DEFAULT = 0,
    D2D1_FEATURE_LEVEL_9 = 0x9100,
    D2D1_FEATURE_LEVEL_10 = 0xA000,
};

struct D2D1_RENDER_TARGET_PROPERTIES {
    D2D1_RENDER_TARGET_TYPE type;
    D2D1_PIXEL_FORMAT pixelFormat;
    FLOAT dpiX;
    FLOAT dpiY;
    D2D1_RENDER_TARGET_USAGE usage;
    D2D1_FEATURE_LEVEL minLevel;
};

enum D2D1_CAP_STYLE : int32_t {
    D2D1_CAP_STYLE_FLAT = 0,
    D2D1_CAP_STYLE_SQUARE = 1,
    D2D1_CAP_STYLE_ROUND = 2,
    D2D1_CAP_STYLE_TRIANGLE = 3,
};

enum D2D1_LINE_JOIN : int32_t {
    D2D1_LINE_JOIN_MITER = 0,
    D2D1_LINE_JOIN_BEVEL = 1,
    D2D1_LINE_JOIN_ROUND = 2,
    D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};

enum D2D1_DASH_STYLE : int32_t {
    D2D1_DASH_STYLE_SOLID = 0,
    D2D1_DASH_STYLE_DASH = 1,
    D2D1_DASH_STYLE_DOT = 2,
    D2D1_DASH_STYLE_DASH_DOT = 3,
    D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
    D2D1_DASH_STYLE_CUSTOM = 5,
};

struct D2D1_STROKE_STYLE_PROPERTIES {
    D2D1_CAP_STYLE startCap;
    D2D1_CAP_STYLE endCap;
    D2D1_CAP_STYLE dashCap;
    D2D1_LINE_JOIN lineJoin;
    FLOAT miterLimit;
    D2D1_DASH_STYLE dashStyle;
    FLOAT dashOffset;
};

struct D2D1_BITMAP_PROPERTIES {
    D2D1_PIXEL_FORMAT pixelFormat;
    FLOAT dpiX;
    FLOAT dpiY;
};

struct D2D1_BRUSH_PROPERTIES {
    FLOAT opacity;
    D2D1_MATRIX_3X2_F transform;
};

enum D2D1_BITMAP_INTERPOLATION_MODE : int32_t {
    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};

enum D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS : int32_t {
    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE = 0,
    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE = 1,
};

enum D2D1_FACTORY_TYPE : int32_t {
    D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
    D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

enum D2D1_DEBUG_LEVEL : int32_t {
    D2D1_DEBUG_LEVEL_NONE = 0,
    D2D1_DEBUG_LEVEL_ERROR = 1,
    D2D1_DEBUG_LEVEL_WARNING = 2,
    D2D1_DEBUG_LEVEL_INFORMATION = 3,
};

struct D2D1_FACTORY_OPTIONS {
    D2D1_DEBUG_LEVEL debugLevel;
};

// ---- Interfaces --------------------------------------------------------------------------
struct ID2D1Factory;

struct ID2D1Resource : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x2CD90691, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    virtual void GetFactory(ID2D1Factory** factory) = 0;
};

struct ID2D1StrokeStyle : ID2D1Resource {
    FOTOWELD_INTERFACE_ID(ID2D1Resource, 0x2CD9069D, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    virtual D2D1_CAP_STYLE GetStartCap() = 0;
    virtual D2D1_CAP_STYLE GetEndCap() = 0;
    virtual D2D1_CAP_STYLE GetDashCap() = 0;
    virtual FLOAT GetMiterLimit() = 0;
    virtual D2D1_LINE_JOIN GetLineJoin() = 0;
    virtual FLOAT GetDashOffset() = 0;
    virtual D2D1_DASH_STYLE GetDashStyle() = 0;
};

struct ID2D1Brush : ID2D1Resource {
    FOTOWELD_INTERFACE_ID(ID2D1Resource, 0x2CD906A8, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    virtual void SetOpacity(FLOAT opacity) = 0;
    virtual FLOAT GetOpacity() = 0;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
    FOTOWELD_INTERFACE_ID(ID2D1Brush, 0x2CD906A9, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    virtual void SetColor(const D2D1_COLOR_F* color) = 0;
    virtual D2D1_COLOR_F GetColor() = 0;
    void SetColor(const D2D1_COLOR_F& color) { SetColor(&color); }
};

struct ID2D1Bitmap : ID2D1Resource {
    FOTOWELD_INTERFACE_ID(ID2D1Resource, 0xA2296057, 0xEA42, 0x4099, 0x98, 0x3B, 0x53, 0x9F, 0xB6, 0x50, 0x54, 0x26)
    virtual D2D1_SIZE_F GetSize() = 0;
    virtual D2D1_SIZE_U GetPixelSize() = 0;
    virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
    virtual void GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
    // Copies source's pixels (srcRect, null: all) to destPoint (null: the origin). Source and
    // destination need the same pixel format; the copied area must fit (else E_INVALIDARG).
    virtual HRESULT CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap, const D2D1_RECT_U* srcRect) = 0;
    // Copies rows of 4-byte pixels in the bitmap's own byte order, `pitch` bytes apart, into
    // dstRect (null: all); the rectangle must fit (else E_INVALIDARG).
    virtual HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) = 0;
};

struct ID2D1BitmapRenderTarget;

struct ID2D1RenderTarget : ID2D1Resource {
    FOTOWELD_INTERFACE_ID(ID2D1Resource, 0x2CD90694, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* brushProperties,
                                          ID2D1SolidColorBrush** solidColorBrush) = 0;
    // A target of its own pixels (a bitmap that keeps them between draws), by default of this
    // target's size, pixel format and DPI.
    virtual HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize, const D2D1_SIZE_U* desiredPixelSize,
                                                 const D2D1_PIXEL_FORMAT* desiredFormat,
                                                 D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                 ID2D1BitmapRenderTarget** bitmapRenderTarget) = 0;
    // Drawing calls are valid between BeginDraw and EndDraw; outside, they do nothing and
    // EndDraw reports D2DERR_WRONG_STATE.
    virtual void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                          ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                             ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) = 0;
    // A rectangle may name its corners in any order (top below bottom, right left of left);
    // the bitmap is mapped corner to corner, so equally ordered rectangles keep orientation.
    virtual void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle = nullptr,
                            FLOAT opacity = 1.0f,
                            D2D1_BITMAP_INTERPOLATION_MODE interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                            const D2D1_RECT_F* sourceRectangle = nullptr) = 0;
    virtual void Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;
    virtual void BeginDraw() = 0;
    virtual HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
    virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
    virtual void SetDpi(FLOAT dpiX, FLOAT dpiY) = 0;
    virtual void GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
    virtual D2D1_SIZE_F GetSize() = 0;
    virtual D2D1_SIZE_U GetPixelSize() = 0;

    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** solidColorBrush)
    {
        return CreateSolidColorBrush(&color, nullptr, solidColorBrush);
    }
    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES& brushProperties,
                                  ID2D1SolidColorBrush** solidColorBrush)
    {
        return CreateSolidColorBrush(&color, &brushProperties, solidColorBrush);
    }
    HRESULT CreateCompatibleRenderTarget(D2D1_SIZE_F desiredSize, D2D1_SIZE_U desiredPixelSize,
                                         ID2D1BitmapRenderTarget** bitmapRenderTarget)
    {
        return CreateCompatibleRenderTarget(&desiredSize, &desiredPixelSize, nullptr,
                                            D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, bitmapRenderTarget);
    }
    HRESULT CreateCompatibleRenderTarget(D2D1_SIZE_F desiredSize, ID2D1BitmapRenderTarget** bitmapRenderTarget)
    {
        return CreateCompatibleRenderTarget(&desiredSize, nullptr, nullptr,
                                            D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, bitmapRenderTarget);
    }
    void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                     ID2D1StrokeStyle* strokeStyle = nullptr)
    {
        DrawEllipse(&ellipse, brush, strokeWidth, strokeStyle);
    }
    void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) { FillEllipse(&ellipse, brush); }
    void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& destinationRectangle, FLOAT opacity = 1.0f,
                    D2D1_BITMAP_INTERPOLATION_MODE interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                    const D2D1_RECT_F* sourceRectangle = nullptr)
    {
        DrawBitmap(bitmap, &destinationRectangle, opacity, interpolationMode, sourceRectangle);
    }
    void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& destinationRectangle, FLOAT opacity,
                    D2D1_BITMAP_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F& sourceRectangle)
    {
        DrawBitmap(bitmap, &destinationRectangle, opacity, interpolationMode, &sourceRectangle);
    }
    void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }
};

struct ID2D1BitmapRenderTarget : ID2D1RenderTarget {
    FOTOWELD_INTERFACE_ID(ID2D1RenderTarget, 0x2CD90695, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
    // The target's own pixels; they stay when the target is released while the bitmap lives.
    virtual HRESULT GetBitmap(ID2D1Bitmap** bitmap) = 0;
};

struct ID2D1Factory : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x06152247, 0x6F50, 0x465A, 0x92, 0x45, 0x11, 0x8B, 0xFD, 0x3B, 0x60, 0x07)
    // The desktop's DPI: 96 on this platform.
    virtual void GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
    virtual HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties, const FLOAT* dashes,
                                      UINT32 dashesCount, ID2D1StrokeStyle** strokeStyle) = 0;
    // On an imaging bitmap of format 32bppPBGRA (pixel format B8G8R8A8_UNORM or UNKNOWN,
    // alpha PREMULTIPLIED or UNKNOWN). Draws through the bitmap's lock, which it holds
    // only between BeginDraw and EndDraw.
    virtual HRESULT CreateWicBitmapRenderTarget(IWICBitmap* target,
                                                const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                                ID2D1RenderTarget** renderTarget) = 0;
    // On a swap chain's surface (pixel format R8G8B8A8_UNORM or UNKNOWN, alpha PREMULTIPLIED
    // or IGNORE). The target holds the surface; the swap chain's ResizeBuffers needs it released.
    virtual HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* dxgiSurface,
                                                  const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                                  ID2D1RenderTarget** renderTarget) = 0;

    HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& strokeStyleProperties, const FLOAT* dashes,
                              UINT32 dashesCount, ID2D1StrokeStyle** strokeStyle)
    {
        return CreateStrokeStyle(&strokeStyleProperties, dashes, dashesCount, strokeStyle);
    }
    HRESULT CreateWicBitmapRenderTarget(IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                        ID2D1RenderTarget** renderTarget)
    {
        return CreateWicBitmapRenderTarget(target, &renderTargetProperties, renderTarget);
    }
    HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* dxgiSurface,
                                          const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                          ID2D1RenderTarget** renderTarget)
    {
        return CreateDxgiSurfaceRenderTarget(dxgiSurface, &renderTargetProperties, renderTarget);
    }
};

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid, const D2D1_FACTORY_OPTIONS* factoryOptions,
                          void** factory);

template <typename Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, const D2D1_FACTORY_OPTIONS& factoryOptions,
                          Factory** factory)
{
    return D2D1CreateFactory(factoryType, __uuidof(Factory), &factoryOptions, reinterpret_cast<void**>(factory));
}

template <typename Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, Factory** factory)
{
    return D2D1CreateFactory(factoryType, __uuidof(Factory), nullptr, reinterpret_cast<void**>(factory));
}

// ---- Helpers -----------------------------------------------------------------------------
namespace D2D1 {

constexpr FLOAT FloatMax = 3.402823466e+38f;

class ColorF : public D2D1_COLOR_F {
public:
    enum Enum : UINT32 {
        Black = 0x000000,
        Blue = 0x0000FF,
        Green = 0x008000,
        Lime = 0x00FF00,
        Red = 0xFF0000,
        White = 0xFFFFFF,
        Yellow = 0xFFFF00,
    };

    constexpr ColorF(FLOAT red, FLOAT green, FLOAT blue, FLOAT alpha = 1.0f) : D2D1_COLOR_F{red, green, blue, alpha} {}
    constexpr ColorF(UINT32 rgb, FLOAT alpha = 1.0f)
        : D2D1_COLOR_F{static_cast<FLOAT>((rgb >> 16) & 0xFF) / 255.0f, static_cast<FLOAT>((rgb >> 8) & 0xFF) / 255.0f,
                       static_cast<FLOAT>(rgb & 0xFF) / 255.0f, alpha}
    {
    }
    constexpr ColorF(Enum known, FLOAT alpha = 1.0f) : ColorF(static_cast<UINT32>(known), alpha) {}
};

constexpr D2D1_POINT_2F Point2F(FLOAT x = 0.0f, FLOAT y = 0.0f) { return {x, y}; }
constexpr D2D1_POINT_2U Point2U(UINT32 x = 0, UINT32 y = 0) { return {x, y}; }
constexpr D2D1_SIZE_F SizeF(FLOAT width = 0.0f, FLOAT height = 0.0f) { return {width, height}; }
constexpr D2D1_SIZE_U SizeU(UINT32 width = 0, UINT32 height = 0) { return {width, height}; }
constexpr D2D1_RECT_F RectF(FLOAT left = 0.0f, FLOAT top = 0.0f, FLOAT right = 0.0f, FLOAT bottom = 0.0f)
{
    return {left, top, right, bottom};
}
constexpr D2D1_RECT_U RectU(UINT32 left = 0, UINT32 top = 0, UINT32 right = 0, UINT32 bottom = 0)
{
    return {left, top, right, bottom};
}
constexpr D2D1_ELLIPSE Ellipse(const D2D1_POINT_2F& center, FLOAT radiusX, FLOAT radiusY)
{
    return {center, radiusX, radiusY};
}
constexpr D2D1_MATRIX_3X2_F IdentityMatrix() { return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }

constexpr D2D1_PIXEL_FORMAT PixelFormat(DXGI_FORMAT dxgiFormat = DXGI_FORMAT_UNKNOWN,
                                        D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN)
{
    return {dxgiFormat, alphaMode};
}

constexpr D2D1_RENDER_TARGET_PROPERTIES RenderTargetProperties(
    D2D1_RENDER_TARGET_TYPE type = D2D1_RENDER_TARGET_TYPE_DEFAULT,
    const D2D1_PIXEL_FORMAT& pixelFormat = PixelFormat(), FLOAT dpiX = 0.0f, FLOAT dpiY = 0.0f,
    D2D1_RENDER_TARGET_USAGE usage = D2D1_RENDER_TARGET_USAGE_NONE,
    D2D1_FEATURE_LEVEL minLevel = D2D1_FEATURE_LEVEL_DEFAULT)
{
    return {type, pixelFormat, dpiX, dpiY, usage, minLevel};
}

constexpr D2D1_STROKE_STYLE_PROPERTIES StrokeStyleProperties(
    D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT,
    D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER,
    FLOAT miterLimit = 10.0f, D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID, FLOAT dashOffset = 0.0f)
{
    return {startCap, endCap, dashCap, lineJoin, miterLimit, dashStyle, dashOffset};
}

constexpr D2D1_BITMAP_PROPERTIES BitmapProperties(const D2D1_PIXEL_FORMAT& pixelFormat = PixelFormat(),
                                                  FLOAT dpiX = 96.0f, FLOAT dpiY = 96.0f)
{
    return {pixelFormat, dpiX, dpiY};
}

constexpr D2D1_BRUSH_PROPERTIES BrushProperties(FLOAT opacity = 1.0f,
                                                const D2D1_MATRIX_3X2_F& transform = IdentityMatrix())
{
    return {opacity, transform};
}

} // namespace D2D1
