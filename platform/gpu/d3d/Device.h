/*
 * Declares one object that serves as both the Direct3D device and its DXGI side. Objects it
 * creates take a reference to it, so it lives at least as long as they do. The immediate context
 * is the one child it also points back to, and that pointer is uncounted.
 */
#pragma once
// The software 3-D device: it makes the resources, views, shaders and states, and is also
// the DXGI device through which the adapter and the factory are reached.

#include "platform/gpu/d3d/D3D11.h"

namespace gpu {

// A forward declaration is enough because only pointers to the context appear here.
class DeviceContext;

class Device final : public Object<ID3D11Device, IDXGIDevice> {
public:
    explicit Device(D3D_FEATURE_LEVEL featureLevel);

    // Overridden only to let fault injection refuse an interface; the lookup itself is left to
    // Object.
    HRESULT QueryInterface(REFIID riid, void** object) override;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override;
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view) override;
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* inputElementDescs, UINT numElements,
                              const void* shaderBytecodeWithInputSignature, SIZE_T bytecodeLength,
                              ID3D11InputLayout** inputLayout) override;
    HRESULT CreateVertexShader(const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
                               ID3D11VertexShader** vertexShader) override;
    HRESULT CreatePixelShader(const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
                              ID3D11PixelShader** pixelShader) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* samplerDesc, ID3D11SamplerState** samplerState) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* rasterizerDesc,
                                  ID3D11RasterizerState** rasterizerState) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* depthStencilDesc,
                                    ID3D11DepthStencilState** depthStencilState) override;
    // Hands the caller a counted reference, unlike ImmediateContext below, whose plain pointer
    // must not be kept.
    void GetImmediateContext(ID3D11DeviceContext** immediateContext) override;
    D3D_FEATURE_LEVEL GetFeatureLevel() override;

    // IDXGIObject, IDXGIDevice
    HRESULT GetParent(REFIID riid, void** parent) override;
    // Same as GetParent asked for IDXGIAdapter.
    HRESULT GetAdapter(IDXGIAdapter** adapter) override;

    // The immediate context while someone holds it, else null.
    DeviceContext* ImmediateContext() const { return immediate; }
    // For the context's destructor only; calling it for a living context would make the next
    // request create a second one.
    void ForgetImmediateContext(const DeviceContext* context);

private:
    // Set at construction and only reported afterwards; the creating methods do not consult it.
    D3D_FEATURE_LEVEL featureLevel;
    DeviceContext* immediate = nullptr;  // owns a reference to this device, not the reverse
};

} // namespace gpu
