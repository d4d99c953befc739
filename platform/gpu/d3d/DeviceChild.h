#pragma once
// Implementation base of the device's small objects (views, shaders, layouts, states):
// each keeps its device alive and answers GetDevice.

#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/d3d/ShaderProgram.h"
#include "platform/gpu/d3d/Texture2D.h"

namespace gpu {

template <typename Interface>
class DeviceChild : public Object<Interface> {
public:
    explicit DeviceChild(ID3D11Device* owner) : device(owner) {}

    void GetDevice(ID3D11Device** out) override { *out = ComPtr<ID3D11Device>(device).Detach(); }

private:
    ComPtr<ID3D11Device> device;
};

// A state object that keeps the description it was made from.
template <typename Interface, typename Description>
class StateObject final : public DeviceChild<Interface> {
public:
    StateObject(ID3D11Device* owner, const Description& description) : DeviceChild<Interface>(owner), desc(description) {}

    void GetDesc(Description* out) override { *out = desc; }
    const Description& Desc() const { return desc; }

private:
    Description desc;
};

using SamplerState = StateObject<ID3D11SamplerState, D3D11_SAMPLER_DESC>;
using RasterizerState = StateObject<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using DepthStencilState = StateObject<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;

// A shader object: the program it runs.
template <typename Interface>
class Shader final : public DeviceChild<Interface> {
public:
    Shader(ID3D11Device* owner, const ShaderProgram& compiled) : DeviceChild<Interface>(owner), program(compiled) {}

    const ShaderProgram& Program() const { return program; }

private:
    const ShaderProgram& program;
};

using VertexShader = Shader<ID3D11VertexShader>;
using PixelShader = Shader<ID3D11PixelShader>;

// A view of a 2-D texture (shader-resource or render-target), keeping the texture alive.
template <typename Interface, typename Description>
class TextureView final : public DeviceChild<Interface> {
public:
    TextureView(ID3D11Device* owner, Texture2D* viewed, const Description& description)
        : DeviceChild<Interface>(owner), texture(viewed), desc(description)
    {
    }

    void GetResource(ID3D11Resource** resource) override
    {
        *resource = ComPtr<ID3D11Resource>(static_cast<ID3D11Texture2D*>(texture.Get())).Detach();
    }
    void GetDesc(Description* out) override { *out = desc; }
    Texture2D& Texture() const { return *texture; }

private:
    ComPtr<Texture2D> texture;
    Description desc;
};

using ShaderResourceView = TextureView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
using RenderTargetView = TextureView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;

} // namespace gpu

