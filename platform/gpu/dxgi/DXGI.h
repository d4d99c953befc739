#pragma once
// The display-infrastructure services the graphics code calls: formats, the device's
// adapter and factory, swap chains on a control's window and the surfaces behind them.
// Only what the application uses is declared.
//
// A swap chain has one buffer, held in memory as R, G, B, A bytes. Present hands it to
// the window's base::PresentSurface (PresentSurface.h) and returns at once.
//
// Every method that can fail asks gpu::TakeFault (FaultInjection.h) on entry under the name
// "Interface::Method", for example "IDXGIFactory::CreateSwapChain",
// "IDXGISwapChain::ResizeBuffers", "IDXGISwapChain::Present", "IDXGIDevice::GetParent".

#include "platform/gpu/com/Com.h"
#include "platform/base/PresentSurface.h"

// ---- Codes --------------------------------------------------------------------------------
constexpr HRESULT DXGI_ERROR_INVALID_CALL = MakeHResult(0x887A0001);
// Failures of a hardware device; this layer never has them, tests inject them.
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = MakeHResult(0x887A0004);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = MakeHResult(0x887A0005);

// ---- Formats and plain types -------------------------------------------------------------
enum DXGI_FORMAT : int32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

enum DXGI_MODE_SCANLINE_ORDER : int32_t {
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
};

enum DXGI_MODE_SCALING : int32_t {
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum DXGI_SWAP_EFFECT : int32_t {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
};

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};

struct DXGI_SURFACE_DESC {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
};

struct DXGI_MAPPED_RECT {
    INT Pitch;
    BYTE* pBits;
};

constexpr UINT DXGI_MAP_READ = 1;
constexpr UINT DXGI_MAP_WRITE = 2;
constexpr UINT DXGI_MAP_DISCARD = 4;

// ---- Interfaces --------------------------------------------------------------------------

struct IDXGIObject : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0xAEC22FB8, 0x76F3, 0x4639, 0x9B, 0xE0, 0x28, 0xEB, 0x43, 0xA6, 0x7A, 0x2E)
    // The object this one was made from: device -> adapter -> factory.
    virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

struct IDXGIDeviceSubObject : IDXGIObject {
    FOTOWELD_INTERFACE_ID(IDXGIObject, 0x3D3E0379, 0xF9DE, 0x4D58, 0xBB, 0x6C, 0x18, 0xD6, 0x29, 0x92, 0xF1, 0xA6)
    virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
};

struct IDXGISurface : IDXGIDeviceSubObject {
    FOTOWELD_INTERFACE_ID(IDXGIDeviceSubObject, 0xCAFCB56C, 0x6AC3, 0x4889, 0xBF, 0x47, 0x9E, 0x23, 0xBB, 0xD2, 0x60, 0xEC)
    virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
    // The surface's bytes in place (no copy); valid until the surface's buffer is resized.
    virtual HRESULT Map(DXGI_MAPPED_RECT* lockedRect, UINT mapFlags) = 0;
    virtual HRESULT Unmap() = 0;
};

struct IDXGIAdapter;

struct IDXGIDevice : IDXGIObject {
    FOTOWELD_INTERFACE_ID(IDXGIObject, 0x54EC77FA, 0x1377, 0x44E6, 0x8C, 0x32, 0x88, 0xFD, 0x5F, 0x44, 0xC8, 0x4C)
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGIAdapter : IDXGIObject {
    FOTOWELD_INTERFACE_ID(IDXGIObject, 0x2411E7E1, 0x12AC, 0x4CCF, 0xBD, 0x14, 0x97, 0x98, 0xE8, 0x53, 0x4D, 0xC0)
};

struct IDXGISwapChain : IDXGIDeviceSubObject {
    FOTOWELD_INTERFACE_ID(IDXGIDeviceSubObject, 0x310D36A0, 0xD2E7, 0x4C0A, 0xAA, 0x04, 0x6A, 0x9D, 0x23, 0xBB, 0x88, 0x6A)
    // Hands the back buffer to the window; never waits, whatever the sync interval.
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    // Buffer 0 as ID3D11Texture2D, ID3D11Resource or IDXGISurface.
    virtual HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    // Needs every reference to the old buffer released (else DXGI_ERROR_INVALID_CALL).
    // Width or height 0 take the window's client size; format UNKNOWN keeps the format.
    virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat,
                                  UINT swapChainFlags) = 0;
};

struct IDXGIFactory : IDXGIObject {
    FOTOWELD_INTERFACE_ID(IDXGIObject, 0x7B7166EC, 0x21C7, 0x44AE, 0xB2, 0x1A, 0xC9, 0xAE, 0x32, 0x1A, 0xE3, 0x69)
    // device: the ID3D11Device that draws into the buffers. desc->OutputWindow must be a
    // window implementing base::PresentSurface. A width or height of 0 takes the client size.
    virtual HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) = 0;
};
