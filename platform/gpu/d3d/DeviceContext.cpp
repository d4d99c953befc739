/*
 * Holds the pipeline state and carries out draws, clears, copies and maps in software. The setters
 * only store counted references and values; problems with the state show up when a draw begins.
 * Both draw calls build a flat list of vertex numbers and pass it to DrawVertices, which checks
 * the state, runs the vertex program for each entry, and gives the results with the pixel bindings
 * to the rasterizer. Resource calls work directly on the storage of the texture or buffer, and
 * calls with unsuitable arguments return without effect, except Map, which reports an error.
 */
#include "platform/gpu/d3d/DeviceContext.h"

#include "platform/gpu/d3d/Device.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/raster/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu {
namespace {

// Turns an interface pointer from the application into a counted pointer to the concrete class;
// null gives an empty pointer. The cast is unchecked, so the object must be one made by this
// implementation.
template <typename Concrete, typename Interface>
ComPtr<Concrete> Own(Interface* object)
{
    return ComPtr<Concrete>(static_cast<Concrete*>(object));
}

// Binds a run of slots and leaves the others as they were: start 2 and count 3 touch slots 2, 3
// and 4. A null array empties the run, and slots at or beyond N are dropped silently.
template <typename Concrete, typename Interface, std::size_t N>
void BindRange(std::array<ComPtr<Concrete>, N>& slotArray, UINT start, UINT count, Interface* const* objects)
{
    for (UINT i = 0; i < count && start + i < N; ++i)
        slotArray[start + i] = Own<Concrete>(objects ? objects[i] : nullptr);
}

// Unlike the helper of the same name in the device, this one calls the resource at once, so
// callers must rule out null first.
Texture2D* TextureOf(ID3D11Resource* resource)
{
    D3D11_RESOURCE_DIMENSION dimension;
    resource->GetType(&dimension);
    return dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D
               ? static_cast<Texture2D*>(static_cast<ID3D11Texture2D*>(resource))
               : nullptr;
}

// The counterpart of TextureOf for buffers, with the same need for a resource that is not null.
Buffer* BufferOf(ID3D11Resource* resource)
{
    D3D11_RESOURCE_DIMENSION dimension;
    resource->GetType(&dimension);
    return dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? static_cast<Buffer*>(static_cast<ID3D11Buffer*>(resource))
                                                        : nullptr;
}

uint8_t ToUnorm8(float value)
{
    // NaN becomes 0, as the conversion rules of the device say.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Rounds to nearest with halves going up: 0.5 becomes 127.5 and then 128, and 2.0 is clamped
    // to 1 and gives 255.
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

// Stands in when no rasterizer state is bound: solid fill, back faces culled, clockwise triangles
// in front, depth clipping on.
D3D11_RASTERIZER_DESC DefaultRasterizerDesc()
{
    return {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
}

} // namespace

// The base class keeps the counted reference to the device. The second, plain pointer has the
// concrete type, which the destructor needs to reach ForgetImmediateContext.
DeviceContext::DeviceContext(Device* owner) : DeviceChild<ID3D11DeviceContext>(owner), device(owner) {}

DeviceContext::~DeviceContext()
{
    // Still valid here, because the base class releases its reference only after this body has
    // run.
    device->ForgetImmediateContext(this);
}

void DeviceContext::VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers)
{
    BindRange(vsConstants, startSlot, numBuffers, buffers);
}

void DeviceContext::PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers)
{
    BindRange(psConstants, startSlot, numBuffers, buffers);
}

void DeviceContext::PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views)
{
    BindRange(psResources, startSlot, numViews, views);
}

void DeviceContext::PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers)
{
    BindRange(psSamplers, startSlot, numSamplers, samplers);
}

void DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT)
{
    pixelShader = Own<PixelShader>(shader);
}

void DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT)
{
    vertexShader = Own<VertexShader>(shader);
}

void DeviceContext::IASetInputLayout(ID3D11InputLayout* layout)
{
    inputLayout = Own<InputLayout>(layout);
}

void DeviceContext::IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers,
                                       const UINT* strides, const UINT* offsets)
{
    // Buffer, stride and offset are replaced together for each slot in the run. A null array
    // counts as null or 0 for every slot, so no old stride survives beside a new buffer.
    for (UINT i = 0; i < numBuffers && startSlot + i < VertexSlots; ++i) {
        vertexBuffers[startSlot + i] = {Own<Buffer>(buffers ? buffers[i] : nullptr), strides ? strides[i] : 0,
                                        offsets ? offsets[i] : 0};
    }
}

void DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset)
{
    indexBuffer = Own<Buffer>(buffer);
    // Stored unchecked; DrawIndexed refuses formats other than the 16-bit and 32-bit index
    // formats.
    indexFormat = format;
    indexOffset = offset;
}

void DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY newTopology)
{
    topology = newTopology;
}

void DeviceContext::OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView*)
{
    // Goes through all slots, not just numViews, so a call with one view unbinds the targets in
    // the later slots. This differs from the ranged setters above.
    for (UINT i = 0; i < RenderTargetSlots; ++i)
        renderTargets[i] = Own<RenderTargetView>(i < numViews && views ? views[i] : nullptr);
}

void DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT reference)
{
    depthStencilState = Own<DepthStencilState>(state);
    stencilRef = reference;
}

void DeviceContext::RSSetState(ID3D11RasterizerState* state)
{
    rasterizerState = Own<RasterizerState>(state);
}

void DeviceContext::RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports)
{
    // Only the first viewport is kept. Passing none marks the viewport as unset, and draws are
    // then skipped until one is given.
    viewportSet = numViewports > 0 && viewports;
    if (viewportSet)
        viewport = viewports[0];
}

void DeviceContext::DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation)
{
    if (!indexBuffer || (indexFormat != DXGI_FORMAT_R16_UINT && indexFormat != DXGI_FORMAT_R32_UINT))
        return;
    // Bytes per index, used both to step through the buffer and as the length copied.
    const std::size_t size = indexFormat == DXGI_FORMAT_R16_UINT ? 2 : 4;
    std::vector<UINT> vertices;
    vertices.reserve(indexCount);
    for (UINT i = 0; i < indexCount; ++i) {
        // Computed as size_t so that the start and the counter are not added in 32 bits. With
        // offset 4, start 3, i = 2 and 16-bit indices, the index lies at byte 4 + 5 * 2 = 14.
        const std::size_t at = indexOffset + (std::size_t(startIndexLocation) + i) * size;
        // Zeroed before the copy because a 16-bit index fills only two of the four bytes. Using
        // memcpy also allows an index offset that is not aligned.
        uint32_t index = 0;
        // Indices past the end of the buffer read as 0, as the device's bounds checking does.
        if (at + size <= indexBuffer->ByteSize())
            std::memcpy(&index, indexBuffer->Bytes() + at, size);
        // The base may be negative: index 10 with base -4 fetches vertex 6. It is added to
        // out-of-range indices as well, so those fetch the base vertex itself.
        vertices.push_back(static_cast<UINT>(static_cast<INT>(index) + baseVertexLocation));
    }
    DrawVertices(vertices);
}

void DeviceContext::Draw(UINT vertexCount, UINT startVertexLocation)
{
    // Produces the same kind of list as DrawIndexed, so both share one path: 3 vertices from 5
    // give 5, 6, 7.
    std::vector<UINT> vertices(vertexCount);
    for (UINT i = 0; i < vertexCount; ++i)
        vertices[i] = startVertexLocation + i;
    DrawVertices(vertices);
}

// The conditions for a draw to have any effect. The vertex and pixel programs, the target in slot
// 0 and the viewport are used without further checks later, so they must be tested here. An input
// layout is not required.
bool DeviceContext::ReadyToDraw() const
{
    // Without a pixel shader the device writes nothing to a render target.
    return vertexShader && pixelShader && renderTargets[0] && viewportSet &&
           topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

void DeviceContext::DrawVertices(const std::vector<UINT>& vertexIndices)
{
    if (!ReadyToDraw())
        return;
    // One result per entry of the list, in order, so each group of three forms a triangle.
    const std::vector<VertexOutput> shaded = ShadeVertices(vertexIndices);
    const D3D11_RASTERIZER_DESC raster = rasterizerState ? rasterizerState->Desc() : DefaultRasterizerDesc();
    // BOOL is an integer in which any nonzero value means true, hence the comparison with FALSE.
    const RasterSettings settings{raster.CullMode, raster.FrontCounterClockwise != FALSE, viewport};
    // The target first: taking it for writing drops its red plane, which a binding must not hold.
    const RenderSurface target = renderTargets[0]->Texture().Surface();
    if (!target.data)
        return;  // no memory for pixels of its own: the target keeps what it held
    // These bindings hold plain pointers into textures and buffers, which stay valid because the
    // context's own references are untouched during the draw.
    const PixelStageBindings bindings = PixelBindings();
    RasterizeTriangles(target, settings, shaded, pixelShader->Program().pixel, bindings);
}

// Runs the vertex program once per entry without reusing results, so a quad drawn with six indices
// costs six runs even though it has four distinct vertices.
std::vector<VertexOutput> DeviceContext::ShadeVertices(const std::vector<UINT>& vertexIndices) const
{
    const ShaderProgram& program = vertexShader->Program();
    const std::byte* bases[VertexSlots] = {};
    UINT strides[VertexSlots] = {};
    std::size_t sizes[VertexSlots] = {};
    for (UINT slot = 0; slot < VertexSlots; ++slot) {
        const VertexBinding& binding = vertexBuffers[slot];
        // A slot with no buffer, or with an offset past its end, keeps a null base and size 0.
        // Otherwise the size is what remains after the offset: a 100-byte buffer with offset 36
        // offers 64 bytes. An offset equal to the size is accepted and leaves 0 bytes.
        if (binding.buffer && binding.offset <= binding.buffer->ByteSize()) {
            bases[slot] = binding.buffer->Bytes() + binding.offset;
            sizes[slot] = binding.buffer->ByteSize() - binding.offset;
            strides[slot] = binding.stride;
        }
    }
    const ConstantBufferBindings constants = ConstantsOf(vsConstants);
    std::vector<VertexOutput> shaded(vertexIndices.size());
    for (std::size_t i = 0; i < vertexIndices.size(); ++i) {
        VertexInput input{};
        // Gives the first register the usual default of 0, 0, 0, 1 before any attribute is read.
        input.registers[0] = {0.0f, 0.0f, 0.0f, 1.0f};
        // With a layout, Assemble receives the vertex number and the slot tables; without one, the
        // program gets only the number, which suits shaders that compute their vertices from it.
        if (inputLayout)
            inputLayout->Assemble(program, bases, strides, sizes, vertexIndices[i], input);
        else
            input.vertexId = vertexIndices[i];
        program.vertex(input, constants, shaded[i]);
    }
    return shaded;
}

// Collects addresses and sizes for one stage's constant buffers. The addresses are borrowed, so
// the result must not be used after the slots change; empty slots keep the defaults of the
// bindings object.
ConstantBufferBindings DeviceContext::ConstantsOf(const std::array<ComPtr<Buffer>, MaxConstantBufferSlots>& slotArray) const
{
    ConstantBufferBindings bindings;
    for (UINT slot = 0; slot < MaxConstantBufferSlots; ++slot) {
        if (slotArray[slot]) {
            bindings.data[slot] = slotArray[slot]->Bytes();
            bindings.byteSize[slot] = static_cast<UINT>(slotArray[slot]->ByteSize());
        }
    }
    return bindings;
}

PixelStageBindings DeviceContext::PixelBindings() const
{
    PixelStageBindings bindings;
    // One bit per slot, set where the pixel program wants the red plane: a mask of 4 selects slot
    // 2 only. Other textures get the plain binding.
    const uint32_t redPlaneSlots = pixelShader->Program().redPlaneSlots;
    for (UINT slot = 0; slot < MaxShaderResourceSlots; ++slot) {
        if (!psResources[slot])
            continue;
        const Texture2D& texture = psResources[slot]->Texture();
        bindings.textures[slot] = (redPlaneSlots >> slot) & 1 ? texture.BindingWithRedPlane() : texture.Binding();
    }
    bindings.constants = ConstantsOf(psConstants);
    return bindings;
}

HRESULT DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT,
                           D3D11_MAPPED_SUBRESOURCE* mapped)
{
    // The fault comes ahead of argument checks, and no failing exit writes to mapped.
    if (const HRESULT fault = TakeFault("ID3D11DeviceContext::Map"); FAILED(fault))
        return fault;
    if (!resource || !mapped || subresource != 0)
        return E_INVALIDARG;
    if (Texture2D* texture = TextureOf(resource)) {
        const D3D11_TEXTURE2D_DESC& d = texture->Desc();
        const bool readable = (d.CPUAccessFlags & D3D11_CPU_ACCESS_READ) != 0;
        const bool writable = (d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE) != 0;
        const bool reads = mapType == D3D11_MAP_READ || mapType == D3D11_MAP_READ_WRITE;
        // Every type but plain read counts as writing, including discard and no-overwrite.
        // Read-write counts as both, so it needs both CPU access flags: on a texture with read
        // access alone it is refused.
        const bool writes = mapType != D3D11_MAP_READ;
        // Default and immutable textures cannot be mapped, whatever their access flags say.
        if (d.Usage == D3D11_USAGE_DEFAULT || d.Usage == D3D11_USAGE_IMMUTABLE || (reads && !readable) ||
            (writes && !writable))
            return E_INVALIDARG;
        // Reading alone leaves pixels shared with another texture or a bitmap as they are.
        void* const pixels = writes ? texture->Bytes() : const_cast<uint8_t*>(texture->MapForReading());
        // Null here means the texture could not provide memory for its pixels, which is a
        // different error from a bad argument.
        if (!pixels)
            return E_OUTOFMEMORY;
        *mapped = {pixels, static_cast<UINT>(texture->RowPitch()), static_cast<UINT>(texture->ByteSize())};
        return S_OK;
    }
    // A buffer is mapped by handing out its own storage, with its whole size as both pitches.
    // Writes land there directly, which is why Unmap has nothing to do for buffers.
    Buffer* buffer = BufferOf(resource);
    if (!buffer || buffer->Desc().CPUAccessFlags == 0)
        return E_INVALIDARG;
    *mapped = {buffer->Bytes(), static_cast<UINT>(buffer->ByteSize()), static_cast<UINT>(buffer->ByteSize())};
    return S_OK;
}

void DeviceContext::Unmap(ID3D11Resource* resource, UINT)
{
    // Only textures need to be told that the mapping has ended; null and buffers fall through.
    if (Texture2D* texture = resource ? TextureOf(resource) : nullptr)
        texture->Unmapped();
}

void DeviceContext::CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource)
{
    // Copying a resource onto itself is skipped here, which also keeps memcpy below from getting
    // overlapping ranges.
    if (!dstResource || !srcResource || dstResource == srcResource)
        return;
    Texture2D* dst = TextureOf(dstResource);
    Texture2D* src = TextureOf(srcResource);
    if (dst && src) {
        const D3D11_TEXTURE2D_DESC &a = dst->Desc(), &b = src->Desc();
        // Textures must agree in width, height and format, and the target must not be immutable. A
        // mismatch leaves the target unchanged.
        if (a.Width == b.Width && a.Height == b.Height && a.Format == b.Format && a.Usage != D3D11_USAGE_IMMUTABLE)
            dst->CopyFrom(*src);
        return;
    }
    Buffer* dstBuffer = BufferOf(dstResource);
    Buffer* srcBuffer = BufferOf(srcResource);
    // If one resource is a texture and the other a buffer, one of these pointers is null and
    // nothing is copied.
    if (dstBuffer && srcBuffer && dstBuffer->ByteSize() == srcBuffer->ByteSize() &&
        dstBuffer->Desc().Usage != D3D11_USAGE_IMMUTABLE)
        std::memcpy(dstBuffer->Bytes(), srcBuffer->Bytes(), srcBuffer->ByteSize());
}

void DeviceContext::UpdateSubresource(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* box,
                                      const void* srcData, UINT srcRowPitch, UINT)
{
    if (!dstResource || !srcData || dstSubresource != 0)
        return;
    if (Texture2D* texture = TextureOf(dstResource)) {
        const D3D11_TEXTURE2D_DESC& d = texture->Desc();
        if (d.Usage != D3D11_USAGE_DEFAULT)
            return;
        // The fields run left, top, front, right, bottom, back, with the end values exclusive, so
        // this covers the full texture.
        const D3D11_BOX whole{0, 0, 0, d.Width, d.Height, 1};
        const D3D11_BOX& b = box ? *box : whole;
        // An empty or inverted box does nothing, and one reaching past an edge is ignored as a
        // whole rather than clipped.
        if (b.left < b.right && b.top < b.bottom && b.right <= d.Width && b.bottom <= d.Height)
            texture->WriteRegion(b.left, b.top, b.right, b.bottom, srcData, srcRowPitch);
        return;
    }
    Buffer* buffer = BufferOf(dstResource);
    if (!buffer || buffer->Desc().Usage != D3D11_USAGE_DEFAULT)
        return;
    // Constant buffers are always replaced whole.
    const bool partial = box && !(buffer->Desc().BindFlags & D3D11_BIND_CONSTANT_BUFFER);
    // For buffers the box counts bytes along left and right: 16 to 48 copies 32 bytes from the
    // start of srcData to offset 16. Without a usable box, srcData must supply the buffer's full
    // size.
    const UINT left = partial ? box->left : 0;
    const UINT right = partial ? box->right : static_cast<UINT>(buffer->ByteSize());
    if (left < right && right <= buffer->ByteSize())
        std::memcpy(buffer->Bytes() + left, srcData, right - left);
}

void DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colorRGBA[4])
{
    if (!view || !colorRGBA)
        return;
    // Works on the view passed in, which need not be bound, and fills the texture regardless of
    // viewport.
    Texture2D& texture = static_cast<RenderTargetView*>(view)->Texture();
    const uint8_t pixel[4] = {ToUnorm8(colorRGBA[0]), ToUnorm8(colorRGBA[1]), ToUnorm8(colorRGBA[2]),
                              ToUnorm8(colorRGBA[3])};
    texture.Fill(pixel);
}

// Puts every piece of state back to unset and releases the references held. State added to this
// class must be reset here too, or it would leak into later draws; until shaders, target, viewport
// and topology are set again, draws do nothing.
void DeviceContext::ClearState()
{
    inputLayout.Reset();
    vertexBuffers = {};
    indexBuffer.Reset();
    indexFormat = DXGI_FORMAT_UNKNOWN;
    indexOffset = 0;
    topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    vertexShader.Reset();
    pixelShader.Reset();
    vsConstants = {};
    psConstants = {};
    psResources = {};
    psSamplers = {};
    renderTargets = {};
    depthStencilState.Reset();
    stencilRef = 0;
    rasterizerState.Reset();
    viewport = {};
    viewportSet = false;
}

// Nothing to do, as the context keeps no queue of commands.
void DeviceContext::Flush() {}

// Drops every binding whose view shows this texture, as target or as pixel-shader resource. The
// caller should hold its own reference, because releasing a view may release the last one to the
// texture.
void DeviceContext::UnbindTexture(const Texture2D& texture)
{
    // Iterates by reference so that Reset empties the slot itself and not a copy.
    for (auto& view : renderTargets) {
        if (view && &view->Texture() == &texture)
            view.Reset();
    }
    for (auto& view : psResources) {
        if (view && &view->Texture() == &texture)
            view.Reset();
    }
}

} // namespace gpu
