/*
 * Matches vertex element descriptions to the inputs of a vertex program, first as a check and then
 * for each vertex read. Create fixes the byte offset of every element and refuses a layout that
 * lacks an input the program needs. Assemble later relies on those offsets to copy values into the
 * registers the program's signature names. Both pair elements and inputs by semantic name and
 * index.
 */
#include "platform/gpu/d3d/InputLayout.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace gpu {
namespace {

// Zero marks a format that cannot be read, and Create refuses it. The formats listed have 4-byte
// components, which the `* 4` size sums in Create and Assemble depend on.
UINT ComponentCount(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return 4;
    case DXGI_FORMAT_R32G32B32_FLOAT: return 3;
    case DXGI_FORMAT_R32G32_FLOAT: return 2;
    default: return 0;
    }
}

bool IsSystemValue(const char* semantic)
{
    return strncasecmp(semantic, "SV_", 3) == 0;
}

// Case does not count: "Position" 0 matches "POSITION" 0, but "TEXCOORD" 0 does not match
// "TEXCOORD" 1.
bool SameSemantic(const std::string& name, UINT index, const SignatureElement& input)
{
    return strcasecmp(name.c_str(), input.semanticName) == 0 && index == input.semanticIndex;
}

} // namespace

InputLayout::InputLayout(ID3D11Device* device, std::vector<Element> layoutElements)
    : DeviceChild<ID3D11InputLayout>(device), elements(std::move(layoutElements))
{
}

HRESULT InputLayout::Create(ID3D11Device* device, std::span<const D3D11_INPUT_ELEMENT_DESC> descs,
                            const ShaderProgram& program, InputLayout** layout)
{
    std::vector<Element> resolved;
    UINT nextOffset[16] = {};
    for (const D3D11_INPUT_ELEMENT_DESC& d : descs) {
        // The slot has to be checked before it indexes nextOffset below.
        if (!d.SemanticName || ComponentCount(d.Format) == 0 || d.InputSlot >= 16 ||
            d.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA)
            return E_INVALIDARG;
        // Appended elements follow the previous one in the same slot: three floats land at 0, two
        // more at 12, and the next at 20. An explicit offset also moves the running end.
        const UINT offset = d.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? nextOffset[d.InputSlot]
                                                                                 : d.AlignedByteOffset;
        nextOffset[d.InputSlot] = offset + ComponentCount(d.Format) * 4;
        resolved.push_back({d.SemanticName, d.SemanticIndex, d.Format, d.InputSlot, offset});
    }
    // Elements the program does not read are allowed; only its own inputs are checked.
    for (const SignatureElement& input : program.inputs) {
        if (IsSystemValue(input.semanticName))
            continue;
        const auto found = std::find_if(resolved.begin(), resolved.end(), [&](const Element& e) {
            return SameSemantic(e.semanticName, e.semanticIndex, input);
        });
        // Missing components are filled from (0, 0, 0, 1), but the element must exist.
        if (found == resolved.end() || input.type != SignatureType::Float32)
            return E_INVALIDARG;
    }
    *layout = new InputLayout(device, std::move(resolved));
    return S_OK;
}

void InputLayout::Assemble(const ShaderProgram& program, const std::byte* const* slotBases, const UINT* strides,
                           std::span<const std::size_t> slotSizes, UINT vertexIndex, VertexInput& input) const
{
    input.vertexId = vertexIndex;
    for (const SignatureElement& wanted : program.inputs) {
        if (IsSystemValue(wanted.semanticName) || wanted.registerIndex >= MaxVertexInputs)
            continue;
        // A two-float element (0.5, 0.25) overwrites the first two values and gives (0.5, 0.25, 0,
        // 1).
        float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (const Element& e : elements) {
            if (!SameSemantic(e.semanticName, e.semanticIndex, wanted))
                continue;
            // Widened before multiplying so that large indices do not wrap at 32 bits. With stride
            // 20, vertex 3 and offset 12, start is 72, and two floats need a slot of at least 80
            // bytes.
            const std::size_t start = std::size_t(strides[e.inputSlot]) * vertexIndex + e.byteOffset;
            const std::size_t size = ComponentCount(e.format) * 4;
            // Reads past the bound data give zeros, as the device's bounds checking does.
            if (slotBases[e.inputSlot] && start + size <= slotSizes[e.inputSlot])
                std::memcpy(values, slotBases[e.inputSlot] + start, size);
            else
                std::fill(values, values + ComponentCount(e.format), 0.0f);
        }
        input.registers[wanted.registerIndex] = {values[0], values[1], values[2], values[3]};
    }
}

} // namespace gpu
