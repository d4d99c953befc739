#pragma once
// The process-wide graphics services shared by every image control, the log call
// that all graphics code writes its diagnostic lines through, and the decoder that
// turns an OpenCV image into the bitmap a texture is made from.

#include "platform/base/LogSink.h"
#include "platform/gpu/com/Com.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/dxgi/DXGI.h"
#include "platform/gpu/imaging/WIC.h"

#include <string>

namespace cv {
class Mat;
}

class CGlobal {
public:
    CGlobal() = delete;

    // ---- Shared objects, counted per user ------------------------------------------
    // Takes one use; the first creates every shared object. False (nothing counted)
    // when no device, DXGI device or DXGI factory could be had; a later call tries
    // again. Objects after those that fail are logged and left null.
    static bool Initialise();
    // Gives one use back; the last releases everything. Also balances the COM use of
    // a failed Initialise, so every user calls it once, whether or not it holds a use.
    static void Uninitialise();

    // Each returns a new reference (the caller releases it), or null.
    static ID3D11Device* GetD3DDevice();
    static ID3D11DeviceContext* GetDeviceContext();
    static IDXGIFactory* GetDXGIFactory();
    static ID2D1Factory* GetD2DFactory();
    static IWICImagingFactory* GetWICFactory();
    static ID3D11VertexShader* GetDefaultVertexShader();
    static ID3D11VertexShader* GetFullScreenQuadVertexShader();
    static ID3D11PixelShader* GetSimplePixelShader();
    static ID3D11PixelShader* GetCrossfadePixelShader();
    static ID3D11DepthStencilState* GetDepthStencilState();
    static ID3D11RasterizerState* GetRasterizerState();
    static ID3D11InputLayout* GetInputLayout();
    static ID3D11Buffer* GetVertexBuffer();
    // Bytes of one vertex of that buffer: float3 position + float2 texcoord.
    static constexpr UINT QuadVertexStride = 20;
    static ID3D11Buffer* GetIndexBuffer();
    static ID3D11SamplerState* GetSamplerState();
    static ID2D1StrokeStyle* GetStrokeStyle();

    // ---- Decoding --------------------------------------------------------------------
    // Copies an 8-bit image into a new bitmap (tagged 32bppPBGRA) of R, G, B, A bytes, the
    // order the textures take: 3 channels B, G, R get A = 255; a 1-channel mask's value v
    // becomes v, v, v, 255; 4 channels R, G, B, A are copied as they are. The bitmap shares
    // the pixels of an image-sized R, G, B, A photo or mask (kept as its grey plane), which
    // must not be written again. False when no bitmap was made or filled; a bitmap made
    // before a failed lock stays in `bitmap` for the caller to release. A 16-bit B, G, R
    // photo is shown at 8 bits: the bitmap holds its samples narrowed (rounded), a copy of its own.
    static bool DecodeRGBAFromOpenCV(const cv::Mat& image, IWICBitmap** bitmap);
    // A 16-bit B, G, R photo narrowed (rounded) to a new 8-bit R, G, B, A image, which every
    // bitmap made from it shares: the one copy that controls showing the same photo need.
    static cv::Mat NarrowedForDisplay(const cv::Mat& photo);

    // ---- Log -------------------------------------------------------------------------
    // With a non-zero `hr` the line is "message - (0xHHHHHHHH) : <system text>".
    // The line goes where base::WriteLogLine sends it (platform/base/LogSink.h).
    static void LogMessage(const char* message, int level, HRESULT hr = S_OK);
    // The system's text for `hr` (with its own "\r\n"), or "Error 0xHHHHHHHH".
    static std::string FormatErrorText(HRESULT hr);

private:
    static bool CreateDevice();
    static void LogFeatureLevel();
    static IDXGIDevice* QueryDXGIDevice();
    static void FindDXGIFactory(IDXGIDevice* dxgiDevice);
    static void CreateFactories();
    static void CreateShaders();
    static void CreateStates();
    static void CreateInputLayout();
    static void CreateUnitQuad();
    static void CreateSamplerState();
    static void CreateStrokeStyle();
    static void ReleaseSharedObjects();

    static gpu::ComPtr<ID3D11Device> s_pD3DDevice;
    static gpu::ComPtr<ID3D11DeviceContext> s_pDeviceContext;
    static D3D_FEATURE_LEVEL featureLevel;
    static gpu::ComPtr<IDXGIFactory> s_pIDXGIFactory;
    static gpu::ComPtr<ID2D1Factory> s_pD2DFactory;
    static gpu::ComPtr<IWICImagingFactory> s_pWICFactory;
    static gpu::ComPtr<ID3D11VertexShader> s_pDefaultVertexShader;
    static gpu::ComPtr<ID3D11VertexShader> s_pFullScreenQuadVertexShader;
    static gpu::ComPtr<ID3D11PixelShader> s_pSimplePixelShader;
    static gpu::ComPtr<ID3D11PixelShader> s_pCrossfadePixelShader;
    static gpu::ComPtr<ID3D11DepthStencilState> s_pDepthStencilState;
    static gpu::ComPtr<ID3D11RasterizerState> s_pRasterizerState;
    static gpu::ComPtr<ID3D11InputLayout> s_pInputLayout;
    static gpu::ComPtr<ID3D11Buffer> s_pVertexBuffer;
    static gpu::ComPtr<ID3D11Buffer> s_pIndexBuffer;
    static gpu::ComPtr<ID3D11SamplerState> s_pSamplerState;
    static gpu::ComPtr<ID2D1StrokeStyle> s_pStrokeStyle;

    static int32_t initCount;
    static bool initialised;
};
