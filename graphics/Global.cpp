/*
 * Creates and holds the Direct3D, DXGI, Direct2D and WIC objects that drawing shares, hands out
 * references to them, and turns OpenCV images into WIC bitmaps. Initialise makes the device first,
 * because the DXGI factory, shaders, states and buffers all come from it. Failing to get the
 * device or the DXGI factory stops it, while any later failure is logged and leaves just that
 * object null. Initialise and Uninitialise are counted as pairs, and the objects go with the last
 * one. Decoding needs the WIC factory, so it works only between the two.
 */
#include "graphics/Global.h"

#include "graphics/ComHelpers.h"
#include "graphics/PixelMatAllocator.h"
#include "graphics/ShaderPrograms.h"
#include "platform/base/SystemErrorText.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

gpu::ComPtr<ID3D11Device> CGlobal::s_pD3DDevice;
gpu::ComPtr<ID3D11DeviceContext> CGlobal::s_pDeviceContext;
D3D_FEATURE_LEVEL CGlobal::featureLevel{};
gpu::ComPtr<IDXGIFactory> CGlobal::s_pIDXGIFactory;
gpu::ComPtr<ID2D1Factory> CGlobal::s_pD2DFactory;
gpu::ComPtr<IWICImagingFactory> CGlobal::s_pWICFactory;
gpu::ComPtr<ID3D11VertexShader> CGlobal::s_pDefaultVertexShader;
gpu::ComPtr<ID3D11VertexShader> CGlobal::s_pFullScreenQuadVertexShader;
gpu::ComPtr<ID3D11PixelShader> CGlobal::s_pSimplePixelShader;
gpu::ComPtr<ID3D11PixelShader> CGlobal::s_pCrossfadePixelShader;
gpu::ComPtr<ID3D11DepthStencilState> CGlobal::s_pDepthStencilState;
gpu::ComPtr<ID3D11RasterizerState> CGlobal::s_pRasterizerState;
gpu::ComPtr<ID3D11InputLayout> CGlobal::s_pInputLayout;
gpu::ComPtr<ID3D11Buffer> CGlobal::s_pVertexBuffer;
gpu::ComPtr<ID3D11Buffer> CGlobal::s_pIndexBuffer;
gpu::ComPtr<ID3D11SamplerState> CGlobal::s_pSamplerState;
gpu::ComPtr<ID2D1StrokeStyle> CGlobal::s_pStrokeStyle;
// Counts the successful Initialise calls not yet balanced. A failed first call leaves this at 0
// and the flag below false, so the next call tries again from the start.
int32_t CGlobal::initCount = 0;
bool CGlobal::initialised = false;

namespace {

// The unit quad every image is drawn on: corners at +-0.5, texture v = 0 at the top
// (y = +0.5), two clockwise triangles seen with y up.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
// Five floats make 20 bytes. Drawing code that binds the vertex buffer with the public stride
// would read skewed vertices if the two ever differed.
static_assert(sizeof(QuadVertex) == CGlobal::QuadVertexStride);

constexpr QuadVertex QuadVertices[4] = {
    {-0.5f, 0.5f, 0.5f, 0.0f, 0.0f},
    {0.5f, 0.5f, 0.5f, 1.0f, 0.0f},
    {0.5f, -0.5f, 0.5f, 1.0f, 1.0f},
    {-0.5f, -0.5f, 0.5f, 0.0f, 1.0f},
};
// The triangles are bottom left, top left, top right and bottom right, bottom left, top right,
// sharing the diagonal from 3 to 1. Their order matters: CreateStates culls counter-clockwise
// triangles, so swapping two indices would make half of the quad vanish.
constexpr UINT16 QuadIndices[6] = {3, 0, 1, 2, 3, 1};

// A new reference to a shared object, for the caller to release; null when there is none.
template <typename T>
T* NewReference(const gpu::ComPtr<T>& held)
{
    // The temporary copy adds a reference and Detach gives it up without releasing it, so the
    // shared pointer keeps its own reference and the caller gets another.
    return gpu::ComPtr<T>(held).Detach();
}

// For the steps whose failure leaves only their own object null.
void LogIfNotCreated(HRESULT hr, const void* object, const char* message)
{
    if (NotCreated(hr, object))
        LogFailure(message, hr);
}

// Runs snprintf twice: once without a buffer to measure the text, then into a string of that
// length. The size passed is one larger because snprintf also writes a terminating zero, which
// lands on the string's own. "Error 0x%08X" measures 16. Values go through C varargs, so strings
// must be passed as char pointers.
std::string Format(const char* format, auto... values)
{
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

} // namespace

// ---- Shared objects -----------------------------------------------------------------

bool CGlobal::Initialise()
{
    // A repeated call creates nothing and only adds to the count, so each successful call needs
    // its own Uninitialise.
    if (initialised) {
        ++initCount;
        return true;
    }
    // The result only tells a first from a repeated call; Uninitialise balances either.
    CoInitialize(nullptr);

    // CreateDevice has already released whatever it made when it fails, so there is nothing to
    // clean up here, unlike in the two failures below.
    if (!CreateDevice())
        return false;
    LogFeatureLevel();

    gpu::ComPtr<IDXGIDevice> dxgiDevice = gpu::ComPtr<IDXGIDevice>::Attach(QueryDXGIDevice());
    if (!dxgiDevice) {
        LogMessage("CGlobal::Initialise() - call to s_pD3DDevice->QueryInterface(__uuidof(IDXGIDevice), "
                   "(void**)&pDXGIDevice) failed",
                   LogError);
        ReleaseSharedObjects();
        return false;
    }
    FindDXGIFactory(dxgiDevice.Get());
    if (!s_pIDXGIFactory) {
        LogMessage("CGlobal::Initialise() - failed to retrieve s_pIDXGIFactory", LogError);
        ReleaseSharedObjects();
        return false;
    }

    // From here on failures do not stop initialisation: the call still returns true, and the
    // getter of a missing object returns null. CreateFactories must come before CreateStrokeStyle,
    // which uses the Direct2D factory.
    CreateFactories();
    CreateShaders();
    CreateStates();
    CreateInputLayout();
    CreateUnitQuad();
    CreateSamplerState();
    CreateStrokeStyle();

    initCount = 1;
    initialised = true;
    LogMessage("CGlobal::Initialise() - DirectX 11 initialisation complete", LogInformation);
    return true;
}

void CGlobal::Uninitialise()
{
    // After a failed first Initialise the count goes from 0 to -1 and also passes this test, so
    // the CoInitialize of that attempt is still balanced below.
    if (--initCount > 0)
        return;
    // The objects go before CoUninitialize, because the WIC factory comes from COM and must not be
    // released after COM has closed.
    ReleaseSharedObjects();
    initCount = 0;
    initialised = false;
    CoUninitialize();
    LogMessage("CGlobal::Uninitialise() - DirectX 11 close has completed", LogInformation);
}

bool CGlobal::CreateDevice()
{
    const D3D_FEATURE_LEVEL featureLevels[] = {
        D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    // The levels are tried in order, so the highest one supported wins, and hardware below 10_0
    // fails. Direct2D can share surfaces with this device only because of the BGRA flag. The
    // single-threaded flag drops Direct3D's own locking, so callers must not use the device from
    // two threads at once.
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                         D3D11_CREATE_DEVICE_SINGLETHREADED | D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                         featureLevels, 4, D3D11_SDK_VERSION, &s_pD3DDevice, &featureLevel,
                                         &s_pDeviceContext);
    if (FAILED(hr) || !s_pD3DDevice || !s_pDeviceContext) {
        LogMessage("CGlobal::Initialise() - call to D3D11CreateDevice() failed", LogError, hr);
        ReleaseSharedObjects();
        return false;
    }
    return true;
}

void CGlobal::LogFeatureLevel()
{
    const char* line = "CGlobal::Initialise() - highest supported feature level is UNKNOWN!";
    switch (featureLevel) {
    case D3D_FEATURE_LEVEL_11_1:
        line = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_11_1";
        break;
    case D3D_FEATURE_LEVEL_11_0:
        line = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_11_0";
        break;
    case D3D_FEATURE_LEVEL_10_1:
        line = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_10_1";
        break;
    case D3D_FEATURE_LEVEL_10_0:
        line = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_10_0";
        break;
    default:
        break;
    }
    LogMessage(line, LogInformation);
}

IDXGIDevice* CGlobal::QueryDXGIDevice()
{
    IDXGIDevice* dxgiDevice = nullptr;
    // The result code is not needed: a failed query leaves the pointer null, which Initialise
    // tests.
    s_pD3DDevice->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice));
    return dxgiDevice;
}

// The factory is the parent of the adapter, which is the parent of the DXGI device.
void CGlobal::FindDXGIFactory(IDXGIDevice* dxgiDevice)
{
    // GetParent adds a reference to this raw pointer, hence the Release at the end.
    IDXGIAdapter* adapter = nullptr;
    dxgiDevice->GetParent(__uuidof(IDXGIAdapter), reinterpret_cast<void**>(&adapter));
    if (!adapter) {
        LogMessage("CGlobal::Initialise() - call to pDXGIDevice->GetParent(__uuidof(IDXGIAdapter), "
                   "(void**)&pDXGIAdapter) failed",
                   LogError);
        return;
    }
    // Taking the factory from the device, rather than creating a new one, matters for swap chains,
    // which DXGI expects to be made by the factory their device belongs to. A failure shows as a
    // null factory, which Initialise tests.
    adapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&s_pIDXGIFactory));
    adapter->Release();
}

void CGlobal::CreateFactories()
{
    const D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    // A single-threaded factory does no locking, so it and the resources made from it must not be
    // used from two threads at once.
    HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, options, &s_pD2DFactory);
    LogIfNotCreated(hr, s_pD2DFactory.Get(), "CGlobal::Initialise() - call to D2D1CreateFactory() failed");

    // Works only once COM is initialised on this thread, which Initialise does before anything
    // else.
    hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<LPVOID*>(&s_pWICFactory));
    LogIfNotCreated(hr, s_pWICFactory.Get(),
                    "CGlobal::Initialise() - call to CoCreateInstance(CLSID_WICImagingFactory) failed");
}

void CGlobal::CreateShaders()
{
    // sizeof gives the length of the shader's byte code only while the program is an array; with a
    // pointer it would give the pointer's size.
    HRESULT hr = s_pD3DDevice->CreateVertexShader(&DefaultVertexProgram, sizeof(DefaultVertexProgram), nullptr,
                                                  &s_pDefaultVertexShader);
    LogIfNotCreated(hr, s_pDefaultVertexShader.Get(), "CGlobal::Initialise() - failed to create vertex shader (default)");

    hr = s_pD3DDevice->CreateVertexShader(&FullScreenQuadVertexProgram, sizeof(FullScreenQuadVertexProgram),
                                          nullptr, &s_pFullScreenQuadVertexShader);
    LogIfNotCreated(hr, s_pFullScreenQuadVertexShader.Get(),
                    "CGlobal::Initialise() - failed to create vertex shader (full screen quad)");

    hr = s_pD3DDevice->CreatePixelShader(&SimplePixelProgram, sizeof(SimplePixelProgram), nullptr,
                                         &s_pSimplePixelShader);
    LogIfNotCreated(hr, s_pSimplePixelShader.Get(), "CGlobal::Initialise() - failed to create pixel shader (simple)");

    hr = s_pD3DDevice->CreatePixelShader(&CrossfadePixelProgram, sizeof(CrossfadePixelProgram), nullptr,
                                         &s_pCrossfadePixelShader);
    LogIfNotCreated(hr, s_pCrossfadePixelShader.Get(), "CGlobal::Initialise() - failed to create pixel shader (crossfade)");
}

// With depth and stencil tests off, the only effect of the depth/stencil state is
// that no depth test takes place.
void CGlobal::CreateStates()
{
    const D3D11_DEPTH_STENCILOP_DESC frontFace{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_INCR, D3D11_STENCIL_OP_KEEP,
                                               D3D11_COMPARISON_ALWAYS};
    const D3D11_DEPTH_STENCILOP_DESC backFace{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_DECR, D3D11_STENCIL_OP_KEEP,
                                              D3D11_COMPARISON_ALWAYS};
    const D3D11_DEPTH_STENCIL_DESC depthStencil{FALSE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS, FALSE,
                                                0xFF, 0xFF, frontFace, backFace};
    HRESULT hr = s_pD3DDevice->CreateDepthStencilState(&depthStencil, &s_pDepthStencilState);
    LogIfNotCreated(hr, s_pDepthStencilState.Get(), "CGlobal::Initialise() - failed to create depth/stencil state");

    // Fields left at zero switch off scissoring, multisampling and depth bias. Clockwise triangles
    // count as front faces, which is the winding of QuadIndices. With depth clipping off, geometry
    // outside the near and far planes is not cut away.
    D3D11_RASTERIZER_DESC rasterizer{};
    rasterizer.FillMode = D3D11_FILL_SOLID;
    rasterizer.CullMode = D3D11_CULL_BACK;
    rasterizer.FrontCounterClockwise = FALSE;
    rasterizer.DepthClipEnable = FALSE;
    hr = s_pD3DDevice->CreateRasterizerState(&rasterizer, &s_pRasterizerState);
    LogIfNotCreated(hr, s_pRasterizerState.Get(), "CGlobal::Initialise() - failed to create rasterizer state");
}

void CGlobal::CreateInputLayout()
{
    // The texture coordinates start at byte 12, after the three position floats, as in QuadVertex.
    // Direct3D checks these names and formats against the input of the default vertex shader, so a
    // change to one of the three needs the others changed too.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    const HRESULT hr = s_pD3DDevice->CreateInputLayout(elements, 2, &DefaultVertexProgram,
                                                       sizeof(DefaultVertexProgram), &s_pInputLayout);
    LogIfNotCreated(hr, s_pInputLayout.Get(), "CGlobal::Initialise() - failed to create input layout");
}

void CGlobal::CreateUnitQuad()
{
    // An immutable buffer takes its contents at creation and cannot be written afterwards; a
    // differently placed or sized image therefore needs a transform, not new vertices.
    const D3D11_BUFFER_DESC vertexDesc{sizeof(QuadVertices), D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA vertexData{QuadVertices, 0, 0};
    HRESULT hr = s_pD3DDevice->CreateBuffer(&vertexDesc, &vertexData, &s_pVertexBuffer);
    LogIfNotCreated(hr, s_pVertexBuffer.Get(), "CGlobal::Initialise() - failed to create vertex buffer (images)");

    // Six 16-bit indices, 12 bytes in all, so the buffer has to be bound with a 16-bit index
    // format.
    const D3D11_BUFFER_DESC indexDesc{sizeof(QuadIndices), D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA indexData{QuadIndices, 0, 0};
    hr = s_pD3DDevice->CreateBuffer(&indexDesc, &indexData, &s_pIndexBuffer);
    LogIfNotCreated(hr, s_pIndexBuffer.Get(), "CGlobal::Initialise() - failed to create index buffer");
}

void CGlobal::CreateSamplerState()
{
    // Clamping makes the linear filter repeat the edge pixels at an image's border instead of
    // mixing in pixels from the opposite side. The last value, the highest level of detail, is 0,
    // so only the full-size level of a texture is sampled.
    const D3D11_SAMPLER_DESC sampler{D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                     D3D11_TEXTURE_ADDRESS_CLAMP,
                                     D3D11_TEXTURE_ADDRESS_CLAMP,
                                     D3D11_TEXTURE_ADDRESS_CLAMP,
                                     0.0f,
                                     0,
                                     D3D11_COMPARISON_NEVER,
                                     {0.0f, 0.0f, 0.0f, 0.0f},
                                     0.0f,
                                     0.0f};
    const HRESULT hr = s_pD3DDevice->CreateSamplerState(&sampler, &s_pSamplerState);
    LogIfNotCreated(hr, s_pSamplerState.Get(), "CGlobal::Initialise() - failed to create sampler state (bi-linear)");
}

void CGlobal::CreateStrokeStyle()
{
    // The factory may be null here, since CreateFactories logs its failure and goes on.
    if (!s_pD2DFactory)
        return;
    // Round caps reach half the line width past each end: a line of width 10 extends 5 beyond its
    // end points. The limit of 10 applies to mitred joins, so it has no effect on these round
    // ones.
    const D2D1_STROKE_STYLE_PROPERTIES properties{D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                  D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f};
    const HRESULT hr = s_pD2DFactory->CreateStrokeStyle(properties, nullptr, 0, &s_pStrokeStyle);
    LogIfNotCreated(hr, s_pStrokeStyle.Get(), "CGlobal::Initialise() - failed to create stroke style");
}

void CGlobal::ReleaseSharedObjects()
{
    // The context is null when device creation failed. Otherwise clearing its state first unbinds
    // the objects it still holds, so that the resets below can really free them.
    if (s_pDeviceContext)
        s_pDeviceContext->ClearState();
    s_pStrokeStyle.Reset();
    s_pSamplerState.Reset();
    s_pDefaultVertexShader.Reset();
    s_pFullScreenQuadVertexShader.Reset();
    s_pCrossfadePixelShader.Reset();
    s_pSimplePixelShader.Reset();
    s_pDepthStencilState.Reset();
    s_pRasterizerState.Reset();
    s_pInputLayout.Reset();
    s_pVertexBuffer.Reset();
    s_pIndexBuffer.Reset();
    s_pWICFactory.Reset();
    s_pD2DFactory.Reset();
    s_pIDXGIFactory.Reset();
    s_pDeviceContext.Reset();
    s_pD3DDevice.Reset();
}

// Each getter adds a reference that the caller must release, most simply by passing the result to
// Adopt; a caller that just uses the pointer keeps the object alive for good. The result is null
// before Initialise, after the last Uninitialise, or when creating that object failed.
ID3D11Device* CGlobal::GetD3DDevice() { return NewReference(s_pD3DDevice); }
ID3D11DeviceContext* CGlobal::GetDeviceContext() { return NewReference(s_pDeviceContext); }
IDXGIFactory* CGlobal::GetDXGIFactory() { return NewReference(s_pIDXGIFactory); }
ID2D1Factory* CGlobal::GetD2DFactory() { return NewReference(s_pD2DFactory); }
IWICImagingFactory* CGlobal::GetWICFactory() { return NewReference(s_pWICFactory); }
ID3D11VertexShader* CGlobal::GetDefaultVertexShader() { return NewReference(s_pDefaultVertexShader); }
ID3D11VertexShader* CGlobal::GetFullScreenQuadVertexShader() { return NewReference(s_pFullScreenQuadVertexShader); }
ID3D11PixelShader* CGlobal::GetSimplePixelShader() { return NewReference(s_pSimplePixelShader); }
ID3D11PixelShader* CGlobal::GetCrossfadePixelShader() { return NewReference(s_pCrossfadePixelShader); }
ID3D11DepthStencilState* CGlobal::GetDepthStencilState() { return NewReference(s_pDepthStencilState); }
ID3D11RasterizerState* CGlobal::GetRasterizerState() { return NewReference(s_pRasterizerState); }
ID3D11InputLayout* CGlobal::GetInputLayout() { return NewReference(s_pInputLayout); }
ID3D11Buffer* CGlobal::GetVertexBuffer() { return NewReference(s_pVertexBuffer); }
ID3D11Buffer* CGlobal::GetIndexBuffer() { return NewReference(s_pIndexBuffer); }
ID3D11SamplerState* CGlobal::GetSamplerState() { return NewReference(s_pSamplerState); }
ID2D1StrokeStyle* CGlobal::GetStrokeStyle() { return NewReference(s_pStrokeStyle); }

// ---- Decoding -----------------------------------------------------------------------

namespace {

// 16-bit B, G, R to 8-bit R, G, B, A, each sample rounded (65535 = 255 * 257), in bands of
// rows on every core; each row goes through a narrowed copy of its own, which stays in the cache.
void NarrowRows(const cv::Mat& image, cv::Mat& target)
{
    // Bands do not overlap, so the threads write to separate rows and need no lock.
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        cv::Mat narrow(1, image.cols, CV_8UC3);
        for (int y = rows.start; y < rows.end; ++y) {
            // Rounding matters: 1000 / 257 is 3.89 and becomes 4, where dropping the fraction
            // would give 3.
            image.row(y).convertTo(narrow, CV_8U, 1.0 / 257.0);
            // A header onto the target's own row, not a copy. cvtColor writes through it only
            // because size and type already fit; with another target type it would allocate a new
            // row and leave the target unchanged. Alpha becomes 255.
            cv::Mat row = target.row(y);
            cv::cvtColor(narrow, row, cv::COLOR_BGR2RGBA);
        }
    });
}

} // namespace

cv::Mat CGlobal::NarrowedForDisplay(const cv::Mat& photo)
{
    // The photo must be 16-bit with three channels. That is not checked here, and 8-bit samples
    // divided by 257 would all end up as 0 or 1.
    cv::Mat narrowed(photo.size(), CV_8UC4);
    NarrowRows(photo, narrowed);
    return narrowed;
}

// Makes a bitmap from a grey, B, G, R or R, G, B, A image; on success the caller owns it. A
// gapless R, G, B, A image is handed over whole, while others are converted into a locked empty
// bitmap. Bytes are stored red first although the pixel format names blue first, so whoever reads
// the bitmap must take them in that order.
bool CGlobal::DecodeRGBAFromOpenCV(const cv::Mat& image, IWICBitmap** bitmap)
{
    // Reading any other layout as one, three or four bytes a pixel would run past the image's rows.
    if (image.empty()
        || (image.type() != CV_8UC1 && image.type() != CV_8UC3 && image.type() != CV_8UC4 && image.type() != CV_16UC3)) {
        LogMessage("CGlobal::DecodeRGBAFromOpenCV() - image not loaded, image is empty or not 8-bit with 3 channels",
                   LogError);
        return false;
    }
    const gpu::ComPtr<IWICImagingFactory> factory = gpu::ComPtr<IWICImagingFactory>::Attach(GetWICFactory());
    if (!factory) {
        LogMessage("CGlobal::DecodeRGBAFromOpenCV() - image not loaded, GetWICFactory() returned NULL", LogError);
        return false;
    }
    const UINT width = static_cast<UINT>(image.cols);
    const UINT height = static_cast<UINT>(image.rows);
    // The bitmap keeps an R, G, B, A photo's pixels, or a mask's as its grey plane, instead of a copy.
    if (image.type() == CV_8UC1 || image.type() == CV_8UC4)
        ListImageForSharing(image);
    // Rows of 8-bit R, G, B, A without gaps are the bitmap's own layout: it takes them as they are.
    const bool ownLayout = image.type() == CV_8UC4 && image.isContinuous();
    // The stride and size are in bytes: 4000 x 3000 pixels give 16000 a row and 48000000 in all.
    HRESULT hr = ownLayout ? factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA,
                                                             UINT(image.step[0]), UINT(image.total() * 4), image.data,
                                                             bitmap)
                           : factory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA,
                                                   WICBitmapCacheOnDemand, bitmap);
    if (SUCCEEDED(hr) && ownLayout)
        return true;
    if (FAILED(hr)) {
        LogMessage("CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to create bitmap", LogError, hr);
        return false;
    }
    const WICRect whole{0, 0, image.cols, image.rows};
    // Holds the bitmap's memory open for writing until the function returns; the data pointer and
    // the target below are valid only that long.
    gpu::ComPtr<IWICBitmapLock> lock;
    hr = (*bitmap)->Lock(&whole, WICBitmapLockWrite, &lock);
    if (FAILED(hr)) {
        LogMessage("CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to lock bitmap bits", LogError, hr);
        return false;
    }
    // The bitmap chooses its own row length, which may exceed four bytes a pixel times the width,
    // so the target must be built with this stride.
    UINT stride = 0;
    UINT size = 0;
    WICInProcPointer data = nullptr;
    hr = lock->GetStride(&stride);
    if (SUCCEEDED(hr))
        hr = lock->GetDataPointer(&size, &data);
    if (FAILED(hr) || !data) {
        LogMessage("CGlobal::DecodeRGBAFromOpenCV() - image not loaded, failed to lock bitmap bits", LogError, hr);
        return false;
    }

    // One pass straight into the locked rows; the rows' padding is left alone.
    cv::Mat target(image.rows, image.cols, CV_8UC4, data, stride);
    // Must come before the three-channel test, which a 16-bit photo would also pass: cvtColor
    // would then produce 16-bit output, which does not fit the target, and the bitmap would stay
    // unfilled.
    if (image.depth() == CV_16U) {
        NarrowRows(image, target);
        return true;
    }
    if (image.channels() == 3) {
        cv::cvtColor(image, target, cv::COLOR_BGR2RGBA);
        return true;
    }
    // Grey is repeated in R, G and B with alpha 255. What remains is R, G, B, A with gaps between
    // its rows, copied row by row into the bitmap.
    if (image.channels() == 1)
        cv::cvtColor(image, target, cv::COLOR_GRAY2RGBA);
    else
        image.copyTo(target);
    return true;
}

// ---- Log ----------------------------------------------------------------------------

void CGlobal::LogMessage(const char* message, int level, HRESULT hr)
{
    // S_OK stands for "no code to report" and logs the bare message. E_FAIL would add " -
    // (0x80004005) : " and the system's text for it.
    const std::string line = hr == S_OK
        ? std::string(message)
        : Format("%s - (0x%08X) : %s", message, static_cast<unsigned>(hr), FormatErrorText(hr).c_str());
    base::WriteLogLine(line.c_str(), level);
}

std::string CGlobal::FormatErrorText(HRESULT hr)
{
    std::string text = base::SystemErrorText(hr);
    // Codes without a system text still give a readable line, so the result is never empty.
    if (text.empty())
        text = Format("Error 0x%08X", static_cast<unsigned>(hr));
    return text;
}
