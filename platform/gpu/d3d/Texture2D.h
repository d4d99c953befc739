#pragma once
// A 2-D texture of the software device: one mip level of R, G, B, A bytes in memory, rows
// RowPitch() bytes apart, shared with the bitmap or texture they were uploaded or copied from
// until either writes. It is also the DXGI surface of a swap chain's buffer.

#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/memory/SharedPixels.h"
#include "platform/gpu/raster/Rasterizer.h"

namespace gpu {

class Texture2D final : public Object<ID3D11Texture2D, IDXGISurface> {
public:
    // Checks the description as the device does and makes the texture (zeroed, or filled
    // from initialData).
    static HRESULT Create(ID3D11Device* device, const D3D11_TEXTURE2D_DESC* desc,
                          const D3D11_SUBRESOURCE_DATA* initialData, Texture2D** texture);

    // ID3D11DeviceChild, ID3D11Resource, ID3D11Texture2D
    void GetDevice(ID3D11Device** device) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
    // IDXGIObject, IDXGIDeviceSubObject, IDXGISurface
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDevice(REFIID riid, void** device) override;
    HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override;
    HRESULT Map(DXGI_MAPPED_RECT* lockedRect, UINT mapFlags) override;
    HRESULT Unmap() override;

    const D3D11_TEXTURE2D_DESC& Desc() const { return desc; }
    std::size_t RowPitch() const { return rowPitch; }
    // The pixels for a caller that may write them; null when they are shared and there is no
    // memory for a copy of their own.
    uint8_t* Bytes() { return WritableBytes(); }
    const uint8_t* Bytes() const { return ClearedBytes(); }
    // The pixels for a caller that writes every byte before any is read: a pending zero
    // fill is dropped instead of done, and shared pixels are left to their other holders.
    // Null when there is no memory for pixels of its own.
    uint8_t* BytesToOverwrite();
    std::size_t ByteSize() const { return rowPitch * desc.Height; }
    // For a draw into the texture; its data is null when there is no memory for it.
    RenderSurface Surface() { return {WritableBytes(), int(desc.Width), int(desc.Height), rowPitch}; }
    TextureBinding Binding() const { return {ClearedBytes(), int(desc.Width), int(desc.Height), rowPitch}; }
    // Binding() with the red plane beside the texels, made on first use and kept until the
    // pixels may change. Grey pixels kept one byte each (SharedPixels) are bound by that plane
    // alone, without texels unless they are at hand: the program reads red alone.
    TextureBinding BindingWithRedPlane() const;
    // The pixels for a map for reading: kept as they are until Unmapped.
    const uint8_t* MapForReading();
    // Ends a map for reading, if one is open.
    void Unmapped();

    // Copies rows [top, bottom) x columns [left, right) from source rows `sourcePitch` apart.
    // A whole texture written from the bytes of a buffer offered for sharing (a bitmap locked
    // for reading) shares that buffer instead.
    void WriteRegion(UINT left, UINT top, UINT right, UINT bottom, const void* source, std::size_t sourcePitch);
    // Takes the pixels of a texture of the same size: shared until either writes.
    void CopyFrom(const Texture2D& source);
    // Sets every pixel to these four bytes.
    void Fill(const uint8_t pixel[4]);
    // Copies all pixels into rows `targetPitch` bytes apart.
    void CopyTo(uint8_t* target, std::size_t targetPitch) const;
    // The pixels for a holder that only reads them, rows RowPitch() apart: shared, so a later
    // write to the texture leaves the holder's pixels as they were.
    SharedPixels SharedTexels() const;

private:
    // `zeroed`: the pixels start at zero; otherwise the creator writes every one of them.
    Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, bool zeroed);

    // A new texture is zero, but an image-sized one is mostly created to be overwritten
    // whole right away (an upload, a copy, a clear), so the zero fill waits for the first
    // use that could see it.
    uint8_t* ClearedBytes() const;
    // The pixels for a caller that may write: the red plane no longer matches.
    uint8_t* WritableBytes();
    // Shares `pixels`, a buffer of this texture's size and pitch.
    void Share(const SharedPixels& pixels);

    // Width x Height bytes for a red plane, or empty when there is no memory for it.
    SharedPixels NewRedPlane() const;
    uint8_t* RedRow(uint8_t* plane, UINT row) const;
    static void CopyRed(const uint8_t* texels, uint8_t* red, std::size_t count);
    // The red plane a write of the pixels is to bring up to date, taken out of the texture;
    // its rows for writing in `rows`, null when there is none.
    SharedPixels RedPlaneToRewrite(bool whole, uint8_t*& rows);

    ComPtr<ID3D11Device> device;
    D3D11_TEXTURE2D_DESC desc;
    std::size_t rowPitch;
    mutable SharedPixels texels;
    mutable bool zeroFillPending;
    mutable SharedPixels redPlane;        // the red channel alone, rows Width bytes apart, or none
    mutable bool redPlaneWanted = false;  // a program has asked for it
    int readMaps = 0;                     // maps for reading not yet ended
};

} // namespace gpu
