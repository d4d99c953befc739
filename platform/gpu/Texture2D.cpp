/*
 * Keeps a 2-D texture in ordinary memory as one block of four-byte pixels, with rows packed
 * without padding. Create checks the description, allocates the block and uploads the initial
 * pixels if there are any. WriteRegion copies rectangles into the block, and Map hands out a
 * pointer to the same memory, so both act on the texture directly.
 */
#include "platform/gpu/Texture2D.h"

#include "platform/gpu/FaultInjection.h"

#include <cstring>
#include <new>

namespace gpu {
namespace {

// At this limit a row is 65536 bytes and a texture 1 GiB, so the pitch fits the INT that Map
// reports.
constexpr UINT MaxTextureDimension = 16384;

// Checks that CPU access and bind flags suit the usage. Immutable textures must bring their pixels
// at creation, and dynamic ones must ask for exactly write access.
bool UsageFits(const D3D11_TEXTURE2D_DESC& d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    switch (d.Usage) {
    case D3D11_USAGE_DEFAULT:
        return d.CPUAccessFlags == 0;
    case D3D11_USAGE_IMMUTABLE:
        return d.CPUAccessFlags == 0 && initialData;
    case D3D11_USAGE_DYNAMIC:
        return d.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE && (d.BindFlags & D3D11_BIND_RENDER_TARGET) == 0;
    case D3D11_USAGE_STAGING:
        return d.BindFlags == 0 && d.CPUAccessFlags != 0;
    }
    // Reached only when Usage holds a value outside the four cases.
    return false;
}

bool DescriptionValid(const D3D11_TEXTURE2D_DESC* d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    // The null test comes first, as the rest reads through d. Initial data is optional here, but
    // if given it must point to pixels.
    return d && d->Width > 0 && d->Height > 0 && d->Width <= MaxTextureDimension &&
           d->Height <= MaxTextureDimension && d->MipLevels == 1 && d->ArraySize == 1 &&
           d->Format == DXGI_FORMAT_R8G8B8A8_UNORM && d->SampleDesc.Count == 1 && d->SampleDesc.Quality == 0 &&
           (d->BindFlags & (D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                            D3D11_BIND_DEPTH_STENCIL)) == 0 &&
           UsageFits(*d, initialData) && (!initialData || initialData->pSysMem);
}

} // namespace

// Memory kept for reuse is not zero, so calloc clears it in a pass of its own; a texture
// created with its pixels skips that pass, as the upload writes every byte right after.
Texture2D::Texture2D(ID3D11Device* owner, const D3D11_TEXTURE2D_DESC& description, bool zeroed)
    : device(owner), desc(description), rowPitch(std::size_t(description.Width) * 4),
      bytes(static_cast<uint8_t*>(zeroed ? std::calloc(rowPitch * description.Height, 1)
                                         : std::malloc(rowPitch * description.Height)))
{
    // The constructor can't return a code, so it throws and Create turns that into E_OUTOFMEMORY.
    if (!bytes)
        throw std::bad_alloc();
}

HRESULT Texture2D::Create(ID3D11Device* device, const D3D11_TEXTURE2D_DESC* desc,
                          const D3D11_SUBRESOURCE_DATA* initialData, Texture2D** texture)
{
    if (!DescriptionValid(desc, initialData))
        return E_INVALIDARG;
    try {
        auto* made = new Texture2D(device, *desc, initialData == nullptr);
        if (initialData)
            made->WriteRegion(0, 0, desc->Width, desc->Height, initialData->pSysMem, initialData->SysMemPitch);
        *texture = made;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Right and bottom are exclusive, and source points at the region's own first pixel. With left 2
// and right 5, each row gets 12 bytes starting at byte 8. Nothing is clipped, so callers must keep
// the region inside the texture.
void Texture2D::WriteRegion(UINT left, UINT top, UINT right, UINT bottom, const void* source, std::size_t sourcePitch)
{
    const auto* from = static_cast<const uint8_t*>(source);
    const std::size_t rowBytes = std::size_t(right - left) * 4;
    for (UINT y = top; y < bottom; ++y, from += sourcePitch)
        std::memcpy(bytes.get() + y * rowPitch + std::size_t(left) * 4, from, rowBytes);
}

void Texture2D::GetDevice(ID3D11Device** out)
{
    *out = ComPtr<ID3D11Device>(device).Detach();
}

void Texture2D::GetType(D3D11_RESOURCE_DIMENSION* dimension)
{
    *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
}

void Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* out)
{
    *out = desc;
}

// The parent is the device, so this call also meets faults set for "IDXGISurface::GetDevice".
HRESULT Texture2D::GetParent(REFIID riid, void** parent)
{
    return GetDevice(riid, parent);
}

HRESULT Texture2D::GetDevice(REFIID riid, void** out)
{
    if (const HRESULT fault = TakeFault("IDXGISurface::GetDevice"); FAILED(fault))
        return fault;
    return device->QueryInterface(riid, out);
}

HRESULT Texture2D::GetDesc(DXGI_SURFACE_DESC* out)
{
    if (const HRESULT fault = TakeFault("IDXGISurface::GetDesc"); FAILED(fault))
        return fault;
    if (!out)
        return E_INVALIDARG;
    *out = {desc.Width, desc.Height, desc.Format, desc.SampleDesc};
    return S_OK;
}

// No copy is made and the flags are ignored: writes through the pointer change the texture at
// once, and the pointer lasts only as long as the texture's memory.
HRESULT Texture2D::Map(DXGI_MAPPED_RECT* lockedRect, UINT /*mapFlags*/)
{
    if (const HRESULT fault = TakeFault("IDXGISurface::Map"); FAILED(fault))
        return fault;
    if (!lockedRect)
        return E_INVALIDARG;
    *lockedRect = {static_cast<INT>(rowPitch), bytes.get()};
    return S_OK;
}

HRESULT Texture2D::Unmap()
{
    // Map took no lock and made no copy, so there is nothing to release or write back.
    return S_OK;
}

} // namespace gpu
