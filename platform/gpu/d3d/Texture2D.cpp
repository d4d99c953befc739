/*
 * Stores one four-byte-a-pixel image and carries out its creation, writes, fills, copies and
 * mapping. Texture copies and offered pixels change hands as SharedPixels handles, without moving
 * bytes. Two things are settled late: a pending zero fill, which must be done before the pixels
 * are read, and a plane of red bytes, which must be dropped or rewritten when pixels change.
 * ClearedBytes, WritableBytes and BytesToOverwrite keep both in order, so code that touches pixels
 * should go through them.
 */
#include "platform/gpu/d3d/Texture2D.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/raster/WorkerPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gpu {
namespace {

constexpr UINT MaxTextureDimension = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;

bool UsageFits(const D3D11_TEXTURE2D_DESC& d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    switch (d.Usage) {
    case D3D11_USAGE_DEFAULT:
        return d.CPUAccessFlags == 0;
    // Needs its pixels now, since no later write may supply them.
    case D3D11_USAGE_IMMUTABLE:
        return d.CPUAccessFlags == 0 && initialData;
    case D3D11_USAGE_DYNAMIC:
        return d.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE && (d.BindFlags & D3D11_BIND_RENDER_TARGET) == 0;
    case D3D11_USAGE_STAGING:
        return d.BindFlags == 0 && d.CPUAccessFlags != 0;
    }
    return false;
}

// The null test comes first because the rest, UsageFits included, reads through `d`. Allowing only
// one format with four bytes a pixel is what makes `Width * 4` right throughout.
bool DescriptionValid(const D3D11_TEXTURE2D_DESC* d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    return d && d->Width > 0 && d->Height > 0 && d->Width <= MaxTextureDimension &&
           d->Height <= MaxTextureDimension && d->MipLevels == 1 && d->ArraySize == 1 &&
           d->Format == DXGI_FORMAT_R8G8B8A8_UNORM && d->SampleDesc.Count == 1 && d->SampleDesc.Quality == 0 &&
           (d->BindFlags & (D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                            D3D11_BIND_DEPTH_STENCIL)) == 0 &&
           UsageFits(*d, initialData) && (!initialData || initialData->pSysMem);
}

// Runs copyRow for rows [0, rows), the rows dealt out in bands over the worker pool: an
// image-sized copy is otherwise bound to one core.
template <typename CopyRow>
void CopyRows(UINT rows, const CopyRow& copyRow)
{
    constexpr UINT BandRows = 64;
    // Rounds up: 130 rows make 3 bands, the last with 2 rows. Zero rows make no bands, and
    // copyPart(0) then does nothing.
    const UINT bands = (rows + BandRows - 1) / BandRows;
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = static_cast<int>(std::min<UINT>(bands, UINT(pool.Concurrency())));
    const auto copyPart = [&](int part) {
        // Each part takes every parts-th band: of 10 bands in 4 parts, part 1 copies 1, 5 and 9.
        // Rows run concurrently, so copyRow may write only to its own row.
        for (UINT band = UINT(part); band < bands; band += UINT(parts))
            for (UINT row = band * BandRows; row < std::min(rows, (band + 1) * BandRows); ++row)
                copyRow(row);
    };
    if (parts > 1)
        pool.Run(parts, copyPart);
    else
        copyPart(0);
}

} // namespace

// Memory kept for reuse is not zero, so a zero fill is a pass of its own: it is left
// pending, and a texture created with its pixels needs none.
Texture2D::Texture2D(ID3D11Device* owner, const D3D11_TEXTURE2D_DESC& description, bool zeroed)
    : device(owner), desc(description), rowPitch(std::size_t(description.Width) * 4),
      texels(SharedPixels::Allocate(rowPitch * description.Height, false)), zeroFillPending(zeroed)
{
    // Create turns this into E_OUTOFMEMORY.
    if (!texels)
        throw std::bad_alloc();
}

// Const because a first read may have to settle the zero fill. The pointer comes from Read and its
// memory may be shared with another texture, so writers need WritableBytes or BytesToOverwrite
// instead.
uint8_t* Texture2D::ClearedBytes() const
{
    // Pixels still to be zeroed were never handed out, so they are not shared.
    if (zeroFillPending) {
        std::memset(texels.Write(), 0, ByteSize());
        zeroFillPending = false;
    }
    return const_cast<uint8_t*>(texels.Read());
}

const uint8_t* Texture2D::MapForReading()
{
    const uint8_t* const pixels = ClearedBytes();
    if (pixels) {
        // One pin for each successful map, counted so that Unmapped releases just as many.
        texels.Pin();
        ++readMaps;
    }
    return pixels;
}

void Texture2D::Unmapped()
{
    // An unmap with no read map outstanding leaves the pins alone.
    if (readMaps > 0) {
        --readMaps;
        texels.Unpin();
    }
}

// For writes that may leave some pixels as they are: the pending zeros must be in place first, or
// untouched pixels would show old memory.
uint8_t* Texture2D::WritableBytes()
{
    redPlane = {};
    ClearedBytes();
    return texels.Write();
}

// The caller must write every pixel, because the zero fill is cancelled and the earlier content is
// not to be relied on. Null means no memory was had.
uint8_t* Texture2D::BytesToOverwrite()
{
    redPlane = {};
    zeroFillPending = false;
    return texels.Overwrite();
}

TextureBinding Texture2D::BindingWithRedPlane() const
{
    // Lets a later whole write build the plane while it copies the rows, sparing a second pass
    // here.
    redPlaneWanted = true;
    // Grey pixels kept as one byte each are their own red plane; the texels are left unmade.
    if (const uint8_t* grey = texels.Grey())
        return {texels.BytesAtHand(), int(desc.Width), int(desc.Height), rowPitch, grey};
    TextureBinding binding = Binding();
    if (!redPlane) {
        SharedPixels plane = NewRedPlane();
        if (!plane)
            return binding;  // the program reads the texels instead
        uint8_t* const red = plane.Write();
        const uint8_t* const from = binding.data;
        CopyRows(desc.Height, [&](UINT row) { CopyRed(from + row * rowPitch, RedRow(red, row), desc.Width); });
        redPlane = std::move(plane);
    }
    binding.red = redPlane.Read();
    return binding;
}

// One byte a pixel without row padding: 100 by 50 pixels take 5000 bytes, against 20000 for the
// texels.
SharedPixels Texture2D::NewRedPlane() const
{
    return SharedPixels::Allocate(std::size_t(desc.Width) * desc.Height, false);
}

uint8_t* Texture2D::RedRow(uint8_t* plane, UINT row) const
{
    return plane + std::size_t(row) * desc.Width;
}

void Texture2D::CopyRed(const uint8_t* texels, uint8_t* red, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        red[x] = texels[x * 4];
}

// Moves the plane out of the member, because WritableBytes and BytesToOverwrite clear redPlane;
// WriteRegion puts it back when the rows are written. A partial write uses Write to keep the red
// bytes outside its box. Null `rows` means there is no plane to fill, and an empty one is
// returned.
SharedPixels Texture2D::RedPlaneToRewrite(bool whole, uint8_t*& rows)
{
    // A whole write may make the plane a program has asked for; a partial one needs one to patch.
    SharedPixels plane = std::move(redPlane);
    if (!plane && whole && redPlaneWanted)
        plane = NewRedPlane();
    rows = plane ? (whole ? plane.Overwrite() : plane.Write()) : nullptr;
    return rows ? std::move(plane) : SharedPixels();
}

HRESULT Texture2D::Create(ID3D11Device* device, const D3D11_TEXTURE2D_DESC* desc,
                          const D3D11_SUBRESOURCE_DATA* initialData, Texture2D** texture)
{
    if (!DescriptionValid(desc, initialData))
        return E_INVALIDARG;
    try {
        // Zeros are needed only when no initial pixels will cover the texture.
        auto* made = new Texture2D(device, *desc, initialData == nullptr);
        if (initialData)
            made->WriteRegion(0, 0, desc->Width, desc->Height, initialData->pSysMem, initialData->SysMemPitch);
        *texture = made;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void Texture2D::Share(const SharedPixels& pixels)
{
    texels = pixels;
    // A zero fill left pending would wipe the adopted pixels at the next read.
    zeroFillPending = false;
    redPlane = {};  // made again when a program asks for it
}

// The box must lie inside the texture with left <= right and top <= bottom, as `right - left` is
// unsigned. `source` points at the box's first pixel, not the texture's.
void Texture2D::WriteRegion(UINT left, UINT top, UINT right, UINT bottom, const void* source, std::size_t sourcePitch)
{
    const bool whole = left == 0 && top == 0 && right == desc.Width && bottom == desc.Height;
    // Offered memory is adopted as it lies, so it must cover the whole image with the same row
    // pitch.
    if (whole && sourcePitch == rowPitch) {
        if (const SharedPixels offered = SharedPixels::Offered(source, ByteSize())) {
            Share(offered);
            return;
        }
    }
    // The red plane is written in the same pass, from rows still in the cache.
    uint8_t* red = nullptr;
    // Must come before the pixels are fetched on the next line, which drops redPlane.
    SharedPixels plane = RedPlaneToRewrite(whole, red);
    uint8_t* const pixels = whole ? BytesToOverwrite() : WritableBytes();
    if (!pixels)
        return;
    uint8_t* const target = pixels + std::size_t(left) * 4;
    const auto* from = static_cast<const uint8_t*>(source);
    const std::size_t count = right - left;
    // In a texture 100 wide, a box at left 2, top 3 starts at texel byte 8 + 3 * 400 = 1208 and at
    // red byte 3 * 100 + 2 = 302.
    CopyRows(bottom - top, [&](UINT row) {
        uint8_t* const texels = target + (top + row) * rowPitch;
        std::memcpy(texels, from + row * sourcePitch, count * 4);
        if (red)
            CopyRed(texels, RedRow(red, top + row) + left, count);
    });
    redPlane = std::move(plane);
}

void Texture2D::CopyFrom(const Texture2D& source)
{
    // The pending flag does not travel with the handle, so the source is zeroed before its memory
    // is shared. Both textures must have the same size, since `desc` and `rowPitch` stay as they
    // are.
    if (source.zeroFillPending)
        source.ClearedBytes();
    texels = source.texels;
    zeroFillPending = false;
    redPlane = source.redPlane;
}

void Texture2D::Fill(const uint8_t pixel[4])
{
    uint8_t* const target = BytesToOverwrite();
    if (!target)
        return;
    // Builds the first row pixel by pixel; the others are then copied from it, which for a height
    // of 1 is none.
    for (std::size_t x = 0; x < desc.Width; ++x)
        std::memcpy(target + x * 4, pixel, 4);
    CopyRows(desc.Height - 1, [&](UINT row) { std::memcpy(target + (row + 1) * rowPitch, target, desc.Width * 4); });
}

// targetPitch must be at least Width * 4; bytes beyond that in each target row are left untouched.
void Texture2D::CopyTo(uint8_t* target, std::size_t targetPitch) const
{
    const uint8_t* const from = Bytes();
    CopyRows(desc.Height, [&](UINT row) { std::memcpy(target + row * targetPitch, from + row * rowPitch, desc.Width * 4); });
}

SharedPixels Texture2D::SharedTexels() const
{
    // Whoever receives the handle cannot see zeroFillPending, so the zeros are written first.
    ClearedBytes();
    return texels;
}

// The ComPtr takes a reference and Detach passes it on, so the caller has to release it.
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

// The device stands as the parent, so a fault set for "IDXGISurface::GetDevice" shows up here too.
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

HRESULT Texture2D::Map(DXGI_MAPPED_RECT* lockedRect, UINT /*mapFlags*/)
{
    if (const HRESULT fault = TakeFault("IDXGISurface::Map"); FAILED(fault))
        return fault;
    if (!lockedRect)
        return E_INVALIDARG;
    // The caller may change any pixel through this pointer, so the mapping counts as a write and
    // drops the red plane.
    uint8_t* const pixels = WritableBytes();
    if (!pixels)
        return E_OUTOFMEMORY;
    *lockedRect = {static_cast<INT>(rowPitch), pixels};
    return S_OK;
}

// Map gives out the texture's own memory and takes no pin, so there is nothing to copy back or
// release.
HRESULT Texture2D::Unmap()
{
    return S_OK;
}

} // namespace gpu
