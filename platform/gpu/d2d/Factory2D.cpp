/*
 * Creates stroke styles and render targets and, through D2D1CreateFactory, the factory itself. The
 * factory's creating methods first go through CreationEnds, then check their remaining arguments,
 * and set the out pointer only once everything has passed, so a failure leaves null there. The
 * render target methods read format and size from the bitmap or surface, compare them with the
 * requested pixel format and hand the new target an alpha mode that is no longer UNKNOWN.
 */
#include "platform/gpu/d2d/Factory2D.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/d2d/StrokeStyle2D.h"
#include "platform/gpu/d2d/SurfaceRenderTarget2D.h"
#include "platform/gpu/d2d/WicRenderTarget2D.h"

namespace gpu {
namespace {

constexpr FLOAT DesktopDpi = 96.0f;

// UNKNOWN passes because Resolved later turns it into premultiplied. With IGNORE as alsoAccepted a
// STRAIGHT request still fails; with PREMULTIPLIED the third test widens nothing.
bool AlphaFits(D2D1_ALPHA_MODE mode, D2D1_ALPHA_MODE alsoAccepted)
{
    return mode == D2D1_ALPHA_MODE_UNKNOWN || mode == D2D1_ALPHA_MODE_PREMULTIPLIED || mode == alsoAccepted;
}

D2D1_ALPHA_MODE Resolved(D2D1_ALPHA_MODE mode)
{
    return mode == D2D1_ALPHA_MODE_UNKNOWN ? D2D1_ALPHA_MODE_PREMULTIPLIED : mode;
}

// The common start of the creating methods: argument, then the injected fault.
template <typename Interface>
bool CreationEnds(std::string_view operation, Interface** out, HRESULT& result)
{
    // A null out pointer ends the call before a fault is asked for. When this returns true, the
    // caller must return result at once.
    if (!out) {
        result = E_INVALIDARG;
        return true;
    }
    *out = nullptr;
    // Asked before the caller looks at its other arguments, so an injected fault wins over their
    // E_INVALIDARG.
    return TakeCreationFault(operation, result);
}

} // namespace

void Factory2D::GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY)
{
    if (dpiX)
        *dpiX = DesktopDpi;
    if (dpiY)
        *dpiY = DesktopDpi;
}

HRESULT Factory2D::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes,
                                     UINT32 dashesCount, ID2D1StrokeStyle** strokeStyle)
{
    HRESULT result;
    if (CreationEnds("ID2D1Factory::CreateStrokeStyle", strokeStyle, result))
        return result;
    // Custom dashes are not drawn by this layer; only solid strokes are offered.
    if (!properties || properties->dashStyle != D2D1_DASH_STYLE_SOLID || dashesCount != 0 || dashes)
        return E_INVALIDARG;
    *strokeStyle = new StrokeStyle2D(this, *properties);
    return S_OK;
}

HRESULT Factory2D::CreateWicBitmapRenderTarget(IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                               ID2D1RenderTarget** renderTarget)
{
    HRESULT result;
    if (CreationEnds("ID2D1Factory::CreateWicBitmapRenderTarget", renderTarget, result))
        return result;
    if (!target || !properties)
        return E_INVALIDARG;
    WICPixelFormatGUID format{};
    UINT width = 0, height = 0;
    // The || stops at the first failure, so result carries that call's code and GetSize is not
    // asked after a failed GetPixelFormat.
    if (FAILED(result = target->GetPixelFormat(&format)) || FAILED(result = target->GetSize(&width, &height)))
        return result;
    const D2D1_PIXEL_FORMAT& wanted = properties->pixelFormat;
    // The bitmap itself must be premultiplied BGRA, and the request may only repeat that or leave
    // it UNKNOWN. An IGNORE alpha request is refused here, though a surface target takes it.
    if (format != GUID_WICPixelFormat32bppPBGRA ||
        (wanted.format != DXGI_FORMAT_UNKNOWN && wanted.format != DXGI_FORMAT_B8G8R8A8_UNORM) ||
        !AlphaFits(wanted.alphaMode, D2D1_ALPHA_MODE_PREMULTIPLIED))
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    *renderTarget = new WicRenderTarget2D(this, target, width, height, Resolved(wanted.alphaMode), properties->dpiX,
                                          properties->dpiY);
    return S_OK;
}

HRESULT Factory2D::CreateDxgiSurfaceRenderTarget(IDXGISurface* surface,
                                                 const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                 ID2D1RenderTarget** renderTarget)
{
    HRESULT result;
    if (CreationEnds("ID2D1Factory::CreateDxgiSurfaceRenderTarget", renderTarget, result))
        return result;
    if (!surface || !properties)
        return E_INVALIDARG;
    DXGI_SURFACE_DESC desc{};
    if (FAILED(result = surface->GetDesc(&desc)))
        return result;
    const D2D1_PIXEL_FORMAT& wanted = properties->pixelFormat;
    // Channel order is the reverse of the bitmap case: a B8G8R8A8 request, fine for an imaging
    // bitmap, fails here because it differs from desc.Format.
    if (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM ||
        (wanted.format != DXGI_FORMAT_UNKNOWN && wanted.format != desc.Format) ||
        !AlphaFits(wanted.alphaMode, D2D1_ALPHA_MODE_IGNORE))
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    *renderTarget = new SurfaceRenderTarget2D(this, surface, desc, Resolved(wanted.alphaMode), properties->dpiX,
                                              properties->dpiY);
    return S_OK;
}

} // namespace gpu

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid, const D2D1_FACTORY_OPTIONS*, void** factory)
{
    if (!factory)
        return E_INVALIDARG;
    *factory = nullptr;
    HRESULT result;
    if (gpu::TakeCreationFault("D2D1CreateFactory", result))
        return result;
    if (factoryType != D2D1_FACTORY_TYPE_SINGLE_THREADED && factoryType != D2D1_FACTORY_TYPE_MULTI_THREADED)
        return E_INVALIDARG;
    // Attach takes over the new object's first reference without adding one. QueryInterface adds
    // the caller's, so when made goes out of scope the caller's remains; if the interface is
    // refused, that release destroys the factory.
    const auto made = gpu::ComPtr<gpu::Factory2D>::Attach(new gpu::Factory2D);
    return made->QueryInterface(riid, factory);
}
