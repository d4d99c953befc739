/*
 * Checks a buffer description against the rules of its usage and bind flags, then builds the
 * buffer around a vector of ByteWidth bytes. The constructor is private and checks nothing, so
 * `Create` is the way in. The size stays fixed afterwards.
 */
#include "platform/gpu/d3d/Buffer.h"

#include <cstring>
#include <new>

namespace gpu {
namespace {

// 4096 constants of four 32-bit values, 16 bytes each: 65536 bytes.
constexpr UINT MaxConstantBufferBytes = 4096 * 16;

bool DescriptionValid(const D3D11_BUFFER_DESC* d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    if (!d || d->ByteWidth == 0 || (initialData && !initialData->pSysMem))
        return false;
    // A constant buffer takes no second bind flag and consists of whole 16-byte constants: 32
    // bytes pass, 20 do not.
    if ((d->BindFlags & D3D11_BIND_CONSTANT_BUFFER) &&
        (d->BindFlags != D3D11_BIND_CONSTANT_BUFFER || d->ByteWidth % 16 != 0 || d->ByteWidth > MaxConstantBufferBytes))
        return false;
    switch (d->Usage) {
    case D3D11_USAGE_DEFAULT:
        return d->CPUAccessFlags == 0;
    case D3D11_USAGE_IMMUTABLE:
        // Its contents cannot be supplied later, so they must come now.
        return d->CPUAccessFlags == 0 && initialData;
    case D3D11_USAGE_DYNAMIC:
        return d->CPUAccessFlags == D3D11_CPU_ACCESS_WRITE;
    case D3D11_USAGE_STAGING:
        return d->BindFlags == 0 && d->CPUAccessFlags != 0;
    }
    return false;
}

} // namespace

Buffer::Buffer(ID3D11Device* owner, const D3D11_BUFFER_DESC& description)
    : device(owner), desc(description), bytes(description.ByteWidth)
{
}

HRESULT Buffer::Create(ID3D11Device* device, const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                       Buffer** buffer)
{
    if (!DescriptionValid(desc, initialData))
        return E_INVALIDARG;
    // Both the object and its bytes are allocated here; on failure `*buffer` is left untouched.
    try {
        auto* made = new Buffer(device, *desc);
        // The pitches are ignored: the source must hold ByteWidth contiguous bytes.
        if (initialData)
            std::memcpy(made->bytes.data(), initialData->pSysMem, desc->ByteWidth);
        *buffer = made;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void Buffer::GetDevice(ID3D11Device** out)
{
    *out = ComPtr<ID3D11Device>(device).Detach();
}

void Buffer::GetType(D3D11_RESOURCE_DIMENSION* dimension)
{
    *dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
}

void Buffer::GetDesc(D3D11_BUFFER_DESC* out)
{
    *out = desc;
}

} // namespace gpu
