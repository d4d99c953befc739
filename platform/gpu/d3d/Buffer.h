#pragma once
// A vertex, index or constant buffer of the software device: bytes in memory.

#include "platform/gpu/d3d/D3D11.h"

#include <cstddef>
#include <vector>

namespace gpu {

class Buffer final : public Object<ID3D11Buffer> {
public:
    // Checks the description as the device does and makes the buffer (zeroed, or filled
    // from initialData).
    static HRESULT Create(ID3D11Device* device, const D3D11_BUFFER_DESC* desc,
                          const D3D11_SUBRESOURCE_DATA* initialData, Buffer** buffer);

    void GetDevice(ID3D11Device** device) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_BUFFER_DESC* desc) override;

    const D3D11_BUFFER_DESC& Desc() const { return desc; }
    std::byte* Bytes() { return bytes.data(); }
    const std::byte* Bytes() const { return bytes.data(); }
    std::size_t ByteSize() const { return bytes.size(); }

private:
    Buffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc);

    ComPtr<ID3D11Device> device;
    D3D11_BUFFER_DESC desc;
    std::vector<std::byte> bytes;
};

} // namespace gpu
