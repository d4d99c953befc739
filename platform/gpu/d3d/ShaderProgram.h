#pragma once
// A compiled shader program of the software device: the C++ function that runs it and the
// reflection data the device checks bindings against (entry point, profile, input and
// output signatures, resource names and registers). A program object stands where shader
// bytecode would: its address and size are what CreateVertexShader, CreatePixelShader and
// CreateInputLayout take.

#include "platform/gpu/com/Com.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace gpu {

struct Float2 {
    float x, y;
};

struct Float4 {
    float x, y, z, w;
};

enum class ShaderStage : uint32_t { Vertex, Pixel };

enum class SignatureType : uint32_t { Float32, UInt32 };

// One element of an input or output signature.
struct SignatureElement {
    const char* semanticName;   // "POSITION", "TEXCOORD", "SV_VERTEXID", "SV_POSITION", ...
    UINT semanticIndex;
    UINT registerIndex;
    SignatureType type;
    UINT componentCount;
};

enum class ResourceKind : uint32_t { ConstantBuffer, Texture, Sampler };

// One resource the program reads, by name and register (b#, t#, s#).
struct ResourceBinding {
    const char* name;
    ResourceKind kind;
    UINT bindPoint;
    UINT byteSize;  // constant buffers only
};

// ---- What a vertex program sees and gives -----------------------------------------------

constexpr UINT MaxConstantBufferSlots = 14;
constexpr UINT MaxVertexInputs = 8;
constexpr UINT MaxShaderResourceSlots = 8;

// Bound constant buffers of one stage, by slot; a slot without a buffer is null.
struct ConstantBufferBindings {
    const std::byte* data[MaxConstantBufferSlots] = {};
    UINT byteSize[MaxConstantBufferSlots] = {};
};

// One vertex as the input layout assembled it: input register k holds the element the
// signature puts there, missing components filled from (0, 0, 0, 1).
struct VertexInput {
    Float4 registers[MaxVertexInputs];
    uint32_t vertexId;
};

// SV_POSITION (clip space) and TEXCOORD0.
struct VertexOutput {
    Float4 position;
    Float2 texcoord;
};

using VertexFunction = void (*)(const VertexInput& input, const ConstantBufferBindings& constants,
                                VertexOutput& output);

// ---- What a pixel program sees --------------------------------------------------------

// A bound 2-D texture: R, G, B, A bytes, rows rowPitch bytes apart. Null data: nothing bound.
// For a slot the program reads red alone from (ShaderProgram::redPlaneSlots), `red` also holds
// the red channel on its own, one byte a texel, rows `width` bytes apart; `data` may then be
// null (grey pixels kept one byte each), so the program reads that slot through `red` only.
struct TextureBinding {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowPitch = 0;
    const uint8_t* red = nullptr;
};

struct PixelStageBindings {
    TextureBinding textures[MaxShaderResourceSlots];
    ConstantBufferBindings constants;
};

// A run of `count` pixels on one row. The texture coordinate at the first pixel's centre is
// (u, v); each step to the right adds (du, dv). The program writes count R, G, B, A pixels
// (8-bit unorm, rounded) from `target` on.
struct PixelSpan {
    uint8_t* target;
    int count;
    double u, v;
    double du, dv;
};

using PixelFunction = void (*)(const PixelSpan& span, const PixelStageBindings& bindings);

// ---- The program ------------------------------------------------------------------------

constexpr uint32_t ShaderProgramTag = 0x43425844;  // marks a program object as such

struct ShaderProgram {
    uint32_t tag;
    ShaderStage stage;
    const char* profile;     // "vs_4_0", "ps_4_0"
    const char* entryPoint;
    std::span<const SignatureElement> inputs;
    std::span<const SignatureElement> outputs;
    std::span<const ResourceBinding> resources;
    VertexFunction vertex;   // vertex programs
    PixelFunction pixel;     // pixel programs
    // Texture slots (bit k: t#k) the pixel program reads the red channel alone from: the device
    // hands it a plane of red bytes beside the texels, a quarter of the memory to read.
    uint32_t redPlaneSlots = 0;
};

// The program behind bytecode handed to the device, or null when it is none of the stage.
inline const ShaderProgram* ProgramFromBytecode(const void* bytecode, SIZE_T length, ShaderStage stage)
{
    if (!bytecode || length != sizeof(ShaderProgram))
        return nullptr;
    const auto* program = static_cast<const ShaderProgram*>(bytecode);
    if (program->tag != ShaderProgramTag || program->stage != stage)
        return nullptr;
    if (stage == ShaderStage::Vertex ? !program->vertex : !program->pixel)
        return nullptr;
    return program;
}

} // namespace gpu
