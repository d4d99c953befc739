/*
 * Keeps what is bound to the pipeline between calls and holds the bound objects through ComPtr, so
 * they stay alive after the caller drops its own references. A draw takes its inputs from these
 * members, so the binding calls have to come before it. The private helpers work from a list of
 * vertex indices: they shade those vertices and gather constants and textures into plain pointer
 * structs for the programs. Because a binding is a reference, a bound texture stays alive until it
 * is unbound.
 */
#pragma once
// The immediate context of the software device: the bound pipeline state and the calls
// that draw, copy and map. Every call has finished its work when it returns.

#include "platform/gpu/d3d/Buffer.h"
#include "platform/gpu/d3d/DeviceChild.h"
#include "platform/gpu/d3d/InputLayout.h"
#include "platform/gpu/d3d/Texture2D.h"

#include <array>
#include <vector>

namespace gpu {

class Device;

class DeviceContext final : public DeviceChild<ID3D11DeviceContext> {
public:
    explicit DeviceContext(Device* device);
    ~DeviceContext() override;

    void VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override;
    void PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override;
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* classInstances,
                     UINT numClassInstances) override;
    void PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* classInstances,
                     UINT numClassInstances) override;
    void DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) override;
    void Draw(UINT vertexCount, UINT startVertexLocation) override;
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;
    void PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override;
    void IASetInputLayout(ID3D11InputLayout* inputLayout) override;
    void IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* vertexBuffers, const UINT* strides,
                            const UINT* offsets) override;
    void IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) override;
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* renderTargetViews,
                            ID3D11DepthStencilView* depthStencilView) override;
    void OMSetDepthStencilState(ID3D11DepthStencilState* depthStencilState, UINT stencilRef) override;
    void RSSetState(ID3D11RasterizerState* rasterizerState) override;
    void RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) override;
    void CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) override;
    void UpdateSubresource(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox,
                           const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* renderTargetView, const FLOAT colorRGBA[4]) override;
    void ClearState() override;
    void Flush() override;

    // Lets go of every binding of views of `texture` (a swap chain's buffer about to be resized).
    void UnbindTexture(const Texture2D& texture);

private:
    // InputLayout::Create accepts input slots 0 to 15 and Assemble indexes its slot arrays by
    // them, so this must not fall below 16.
    static constexpr UINT VertexSlots = 16;
    static constexpr UINT SamplerSlots = 16;
    static constexpr UINT RenderTargetSlots = 8;

    // Assemble wants slot bases with `offset` already added: with offset 40 and stride 20, vertex
    // 2 starts at byte 80 of the buffer.
    struct VertexBinding {
        ComPtr<Buffer> buffer;
        UINT stride = 0;
        UINT offset = 0;
    };

    // Vertex indices of the draw, then the whole pipeline run over them.
    void DrawVertices(const std::vector<UINT>& vertexIndices);
    bool ReadyToDraw() const;
    // The positions returned are in clip space, so the divide by w and the viewport mapping still
    // have to follow.
    std::vector<VertexOutput> ShadeVertices(const std::vector<UINT>& vertexIndices) const;
    // Slot k of the array corresponds to entry k of the result, both being MaxConstantBufferSlots
    // long. The result holds plain pointers and keeps no buffer alive.
    ConstantBufferBindings ConstantsOf(const std::array<ComPtr<Buffer>, MaxConstantBufferSlots>& slotArray) const;
    // The texture pointers inside are borrowed. Writing to a texture can replace its memory, so a
    // set gathered before a write must not be used after it.
    PixelStageBindings PixelBindings() const;

    // A plain pointer: this member adds no reference to the device.
    Device* device;
    ComPtr<InputLayout> inputLayout;
    std::array<VertexBinding, VertexSlots> vertexBuffers;
    ComPtr<Buffer> indexBuffer;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ComPtr<VertexShader> vertexShader;
    ComPtr<PixelShader> pixelShader;
    std::array<ComPtr<Buffer>, MaxConstantBufferSlots> vsConstants;
    std::array<ComPtr<Buffer>, MaxConstantBufferSlots> psConstants;
    // Only t0 to t7 exist here, the same range as PixelStageBindings::textures.
    std::array<ComPtr<ShaderResourceView>, MaxShaderResourceSlots> psResources;
    std::array<ComPtr<SamplerState>, SamplerSlots> psSamplers;
    std::array<ComPtr<RenderTargetView>, RenderTargetSlots> renderTargets;
    ComPtr<DepthStencilState> depthStencilState;
    UINT stencilRef = 0;
    ComPtr<RasterizerState> rasterizerState;
    D3D11_VIEWPORT viewport{};
    // Tells a viewport that was set from the zeroed initial value above.
    bool viewportSet = false;
};

} // namespace gpu
