#pragma once
// How the input assembler reads vertices from the bound vertex buffers, checked when made
// against the input signature of a vertex program.

#include "platform/gpu/d3d/DeviceChild.h"

#include <span>
#include <string>
#include <vector>

namespace gpu {

class InputLayout final : public DeviceChild<ID3D11InputLayout> {
public:
    struct Element {
        std::string semanticName;
        UINT semanticIndex;
        DXGI_FORMAT format;
        UINT inputSlot;
        UINT byteOffset;  // resolved for D3D11_APPEND_ALIGNED_ELEMENT
    };

    // E_INVALIDARG when an element has a format the device cannot read, or the program
    // reads an input the layout does not give with enough components.
    static HRESULT Create(ID3D11Device* device, std::span<const D3D11_INPUT_ELEMENT_DESC> elements,
                          const ShaderProgram& program, InputLayout** layout);

    const std::vector<Element>& Elements() const { return elements; }

    // Reads one vertex for `program` from the bound vertex data (slot bases already offset).
    void Assemble(const ShaderProgram& program, const std::byte* const* slotBases, const UINT* strides,
                  std::span<const std::size_t> slotSizes, UINT vertexIndex, VertexInput& input) const;

private:
    InputLayout(ID3D11Device* device, std::vector<Element> elements);

    std::vector<Element> elements;
};

} // namespace gpu
