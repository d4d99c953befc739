/*
 * Implements the device's creating methods and the global entry point that makes a device.
 * Creating methods pass through one helper that clears the caller's pointer, gives fault injection
 * its chance to end the call, and then runs a lambda that checks arguments and builds the object.
 * The immediate context is made on first request and remembered through an uncounted pointer; the
 * context holds the device alive and tells it when it dies, so neither keeps the other forever.
 * D3D11CreateDevice picks a feature level, makes the device, and hands out whichever of device and
 * context the caller asked for.
 */
#include "platform/gpu/d3d/Device.h"

#include "platform/gpu/dxgi/Adapter.h"
#include "platform/gpu/d3d/Buffer.h"
#include "platform/gpu/d3d/DeviceChild.h"
#include "platform/gpu/d3d/DeviceContext.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/d3d/InputLayout.h"
#include "platform/gpu/d3d/Texture2D.h"

#include <algorithm>
#include <span>

namespace gpu {
namespace {

// The software device does what an 11_0 device does and nothing of 11_1, so an
// application asking for 11_1 first is granted 11_0, as on most hardware.
constexpr D3D_FEATURE_LEVEL SupportedLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                 D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                 D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

// Matches exactly against the list rather than comparing numerically, so a level above 11_0 is
// refused instead of being rounded down.
bool Supported(D3D_FEATURE_LEVEL level)
{
    return std::find(std::begin(SupportedLevels), std::end(SupportedLevels), level) != std::end(SupportedLevels);
}

// Gives the concrete texture behind a resource, or null for a null pointer or another kind of
// resource. The callers turn that null into E_INVALIDARG, so they need no null check of their own.
Texture2D* TextureOf(ID3D11Resource* resource)
{
    if (!resource)
        return nullptr;
    D3D11_RESOURCE_DIMENSION dimension;
    resource->GetType(&dimension);
    // The dimension test is what makes the downcast valid. It goes through ID3D11Texture2D because
    // Texture2D implements that interface, and it assumes the resource was made by this device
    // implementation.
    return dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D
               ? static_cast<Texture2D*>(static_cast<ID3D11Texture2D*>(resource))
               : nullptr;
}

bool SamplerValid(const D3D11_SAMPLER_DESC& d)
{
    const auto address = [](D3D11_TEXTURE_ADDRESS_MODE m) {
        return m >= D3D11_TEXTURE_ADDRESS_WRAP && m <= D3D11_TEXTURE_ADDRESS_BORDER;
    };
    // A NaN in either LOD bound makes the comparison false, so such a description is refused too.
    return address(d.AddressU) && address(d.AddressV) && address(d.AddressW) && d.MaxAnisotropy <= 16 &&
           d.MinLOD <= d.MaxLOD;
}

// A zero-filled description fails here, because neither the fill modes nor the cull modes have a
// member with value 0.
bool RasterizerValid(const D3D11_RASTERIZER_DESC& d)
{
    return (d.FillMode == D3D11_FILL_SOLID || d.FillMode == D3D11_FILL_WIREFRAME) && d.CullMode >= D3D11_CULL_NONE &&
           d.CullMode <= D3D11_CULL_BACK;
}

bool DepthStencilValid(const D3D11_DEPTH_STENCIL_DESC& d)
{
    const auto comparison = [](D3D11_COMPARISON_FUNC f) {
        return f >= D3D11_COMPARISON_NEVER && f <= D3D11_COMPARISON_ALWAYS;
    };
    // Both stencil faces are checked whether or not stencil is enabled, so a face left zeroed is
    // refused: the comparison functions start at 1.
    return comparison(d.DepthFunc) && comparison(d.FrontFace.StencilFunc) && comparison(d.BackFace.StencilFunc);
}

// The common shape of every creating method: fault, arguments, then the object.
template <typename Interface, typename Make>
HRESULT Create(std::string_view operation, Interface** out, Make make)
{
    // A null output pointer is answered before the fault is asked for, so such a call does not
    // reach the fault injection at all. After this point the caller's pointer is null unless make
    // stores an object in it.
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    HRESULT result;
    // An injected result is returned as it stands and make does not run, so nothing has been
    // allocated that would need releasing.
    if (TakeCreationFault(operation, result))
        return result;
    return make();
}

} // namespace

Device::Device(D3D_FEATURE_LEVEL level) : featureLevel(level) {}

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
    // Cleared first so that an injected failure also leaves the caller with null.
    if (object)
        *object = nullptr;
    HRESULT result;
    // A fault here must still read as a failure, since no interface is handed out. If the injected
    // code is a success code, E_NOINTERFACE is returned in its place.
    if (TakeCreationFault("ID3D11Device::QueryInterface", result))
        return FAILED(result) ? result : E_NOINTERFACE;
    return Object::QueryInterface(riid, object);
}

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                             ID3D11Buffer** buffer)
{
    return Create("ID3D11Device::CreateBuffer", buffer, [&] {
        // A local of the concrete type is needed because a Buffer** cannot be passed as an
        // ID3D11Buffer**. It starts null, so a failure that stores nothing leaves the caller's
        // pointer null.
        Buffer* made = nullptr;
        const HRESULT hr = Buffer::Create(this, desc, initialData, &made);
        *buffer = made;
        return hr;
    });
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture2D** texture)
{
    return Create("ID3D11Device::CreateTexture2D", texture, [&] {
        Texture2D* made = nullptr;
        const HRESULT hr = Texture2D::Create(this, desc, initialData, &made);
        *texture = made;
        return hr;
    });
}

HRESULT Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                         ID3D11ShaderResourceView** view)
{
    return Create("ID3D11Device::CreateShaderResourceView", view, [&] {
        Texture2D* texture = TextureOf(resource);
        // The texture must have been created with the shader-resource bind flag; a buffer ends
        // here as well, since TextureOf gives null for it.
        if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_SHADER_RESOURCE))
            return E_INVALIDARG;
        // The view's description is built from the texture: its own format, and one mip level
        // starting at mip 0. The caller's description is only checked against it and is not what
        // the view stores, so GetDesc reports the real format and MipLevels 1 even if the caller
        // passed DXGI_FORMAT_UNKNOWN and -1.
        D3D11_SHADER_RESOURCE_VIEW_DESC d{};
        d.Format = texture->Desc().Format;
        d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        d.Texture2D = {0, 1};
        if (desc) {
            // A MipLevels of -1 means all levels from the first one, which for this one-level view
            // is the same as 1.
            const bool mipsFit = desc->Texture2D.MostDetailedMip == 0 &&
                                 (desc->Texture2D.MipLevels == 1 || desc->Texture2D.MipLevels == UINT(-1));
            if ((desc->Format != d.Format && desc->Format != DXGI_FORMAT_UNKNOWN) ||
                desc->ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D || !mipsFit)
                return E_INVALIDARG;
        }
        *view = new ShaderResourceView(this, texture, d);
        return S_OK;
    });
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view)
{
    return Create("ID3D11Device::CreateRenderTargetView", view, [&] {
        Texture2D* texture = TextureOf(resource);
        if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_RENDER_TARGET))
            return E_INVALIDARG;
        // As with shader-resource views, this derived description is the one stored. The caller
        // may leave it out, repeat the texture's format or pass DXGI_FORMAT_UNKNOWN, but may not
        // ask for another format or a mip slice other than 0.
        D3D11_RENDER_TARGET_VIEW_DESC d{};
        d.Format = texture->Desc().Format;
        d.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        d.Texture2D = {0};
        if (desc && ((desc->Format != d.Format && desc->Format != DXGI_FORMAT_UNKNOWN) ||
                     desc->ViewDimension != D3D11_RTV_DIMENSION_TEXTURE2D || desc->Texture2D.MipSlice != 0))
            return E_INVALIDARG;
        *view = new RenderTargetView(this, texture, d);
        return S_OK;
    });
}

HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* inputElementDescs, UINT numElements,
                                  const void* shaderBytecodeWithInputSignature, SIZE_T bytecodeLength,
                                  ID3D11InputLayout** inputLayout)
{
    return Create("ID3D11Device::CreateInputLayout", inputLayout, [&] {
        // The layout is made against the vertex program found from the bytecode, so bytecode that
        // yields no vertex-stage program is refused before the elements are looked at.
        const ShaderProgram* program =
            ProgramFromBytecode(shaderBytecodeWithInputSignature, bytecodeLength, ShaderStage::Vertex);
        // A null element array is accepted only with a count of 0, which gives an empty span.
        if (!program || (numElements > 0 && !inputElementDescs))
            return E_INVALIDARG;
        InputLayout* made = nullptr;
        const HRESULT hr = InputLayout::Create(this, {inputElementDescs, numElements}, *program, &made);
        *inputLayout = made;
        return hr;
    });
}

HRESULT Device::CreateVertexShader(const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage*,
                                   ID3D11VertexShader** vertexShader)
{
    return Create("ID3D11Device::CreateVertexShader", vertexShader, [&] {
        // The bytecode is used to look up a ShaderProgram for this stage. The shader object keeps
        // a reference to that program, not a copy, so the program must outlive every shader made
        // from it.
        const ShaderProgram* program = ProgramFromBytecode(shaderBytecode, bytecodeLength, ShaderStage::Vertex);
        if (!program)
            return E_INVALIDARG;
        *vertexShader = new VertexShader(this, *program);
        return S_OK;
    });
}

HRESULT Device::CreatePixelShader(const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage*,
                                  ID3D11PixelShader** pixelShader)
{
    return Create("ID3D11Device::CreatePixelShader", pixelShader, [&] {
        // Asking for the pixel stage here is what separates this from CreateVertexShader; the same
        // lifetime rule holds for the program found.
        const ShaderProgram* program = ProgramFromBytecode(shaderBytecode, bytecodeLength, ShaderStage::Pixel);
        if (!program)
            return E_INVALIDARG;
        *pixelShader = new PixelShader(this, *program);
        return S_OK;
    });
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* samplerDesc, ID3D11SamplerState** samplerState)
{
    return Create("ID3D11Device::CreateSamplerState", samplerState, [&] {
        if (!samplerDesc || !SamplerValid(*samplerDesc))
            return E_INVALIDARG;
        *samplerState = new SamplerState(this, *samplerDesc);
        return S_OK;
    });
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* rasterizerDesc,
                                      ID3D11RasterizerState** rasterizerState)
{
    return Create("ID3D11Device::CreateRasterizerState", rasterizerState, [&] {
        if (!rasterizerDesc || !RasterizerValid(*rasterizerDesc))
            return E_INVALIDARG;
        *rasterizerState = new RasterizerState(this, *rasterizerDesc);
        return S_OK;
    });
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* depthStencilDesc,
                                        ID3D11DepthStencilState** depthStencilState)
{
    return Create("ID3D11Device::CreateDepthStencilState", depthStencilState, [&] {
        if (!depthStencilDesc || !DepthStencilValid(*depthStencilDesc))
            return E_INVALIDARG;
        *depthStencilState = new DepthStencilState(this, *depthStencilDesc);
        return S_OK;
    });
}

void Device::GetImmediateContext(ID3D11DeviceContext** immediateContext)
{
    if (!immediateContext)
        return;
    // While the context lives, every call returns the same object with one more reference for the
    // caller.
    if (immediate) {
        immediate->AddRef();
        *immediateContext = immediate;
        return;
    }
    // The new context's first reference goes to the caller and the device keeps none. Counting one
    // here would form a cycle, since the context already holds the device, and neither would be
    // freed.
    immediate = new DeviceContext(this);
    *immediateContext = immediate;
}

// Called from the context's destructor so that the next GetImmediateContext makes a fresh one
// instead of returning a dead pointer. The comparison leaves the pointer alone if it names a
// different context.
void Device::ForgetImmediateContext(const DeviceContext* context)
{
    if (immediate == context)
        immediate = nullptr;
}

D3D_FEATURE_LEVEL Device::GetFeatureLevel()
{
    return featureLevel;
}

HRESULT Device::GetParent(REFIID riid, void** parent)
{
    if (!parent)
        return E_INVALIDARG;
    *parent = nullptr;
    HRESULT result;
    if (TakeCreationFault("IDXGIDevice::GetParent", result))
        return result;
    // A new adapter is made on each call, so two calls give different objects. QueryInterface adds
    // the caller's reference before the local pointer drops the first one; if the interface is
    // unknown, the adapter is freed on return.
    const ComPtr<Adapter> adapter = ComPtr<Adapter>::Attach(new Adapter);
    return adapter->QueryInterface(riid, parent);
}

HRESULT Device::GetAdapter(IDXGIAdapter** adapter)
{
    // GetParent does the null check, the clearing and the fault handling, so a fault set for
    // IDXGIDevice::GetParent acts on this method too.
    return GetParent(__uuidof(IDXGIAdapter), reinterpret_cast<void**>(adapter));
}

} // namespace gpu

namespace {

// Chooses the level of the new device. A forced level wins over the request, even if the caller
// did not list it; found is false only when the caller gave a list and nothing in it is supported.
D3D_FEATURE_LEVEL GrantedLevel(const D3D_FEATURE_LEVEL* requested, UINT count, bool& found)
{
    if (const D3D_FEATURE_LEVEL* forced = gpu::ForcedFeatureLevel()) {
        found = true;
        return *forced;
    }
    found = true;
    if (!requested || count == 0)
        return D3D_FEATURE_LEVEL_11_0;
    // The caller's order decides, not the highest level: {11_1, 11_0} gives 11_0, while {10_0,
    // 11_0} gives 10_0.
    for (UINT i = 0; i < count; ++i) {
        if (gpu::Supported(requested[i]))
            return requested[i];
    }
    // The level returned with found false only fills the return value; D3D11CreateDevice fails
    // without using it.
    found = false;
    return D3D_FEATURE_LEVEL_9_1;
}

} // namespace

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** immediateContext)
{
    // Both pointers are cleared ahead of every check, so each failing exit leaves them null. The
    // feature level is written only on success.
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    HRESULT result;
    if (gpu::TakeCreationFault("D3D11CreateDevice", result))
        return result;
    // Only the default adapter is accepted, given as null, with no software module. The three
    // driver types allowed all lead to the same software device.
    if (adapter || software || sdkVersion != D3D11_SDK_VERSION ||
        (driverType != D3D_DRIVER_TYPE_HARDWARE && driverType != D3D_DRIVER_TYPE_WARP &&
         driverType != D3D_DRIVER_TYPE_REFERENCE))
        return E_INVALIDARG;
    bool found = false;
    const D3D_FEATURE_LEVEL level = GrantedLevel(featureLevels, numFeatureLevels, found);
    if (!found)
        return E_INVALIDARG;
    // The local pointer owns the device's first reference. If the caller asks for neither device
    // nor context, the device is freed on return and the call still succeeds, which serves to
    // query the feature level.
    const auto made = gpu::ComPtr<gpu::Device>::Attach(new gpu::Device(level));
    if (featureLevel)
        *featureLevel = level;
    // The context takes its own reference to the device, so a caller who asks only for the context
    // still has a living device behind it.
    if (immediateContext)
        made->GetImmediateContext(immediateContext);
    if (device)
        *device = made.Get(), made->AddRef();
    return S_OK;
}
