#include "graphics/ShaderPrograms.h"

#include "platform/gpu/BilinearWalker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using gpu::BilinearWalker;
using gpu::ConstantBufferBindings;
using gpu::Float4;
using gpu::Lanes;
using gpu::PixelSpan;
using gpu::PixelStageBindings;
using gpu::ResourceBinding;
using gpu::ResourceKind;
using gpu::SignatureElement;
using gpu::SignatureType;
using gpu::VertexInput;
using gpu::VertexOutput;

namespace {

// ---- Registers --------------------------------------------------------------------------
constexpr UINT SamLinear = 0;
constexpr UINT TxPrimary = 0, TxSecondary = 1, TxMask = 2;
constexpr UINT CbPerObject = 0, CbChangeOnResize = 1, CbChangeOnPanFade = 2;

// ---- Signatures and resources -----------------------------------------------------------
constexpr SignatureElement DefaultVertexInputs[] = {
    {"POSITION", 0, 0, SignatureType::Float32, 4},
    {"TEXCOORD", 0, 1, SignatureType::Float32, 2},
};
constexpr SignatureElement FullScreenQuadInputs[] = {
    {"SV_VERTEXID", 0, 0, SignatureType::UInt32, 1},
};
constexpr SignatureElement VertexOutputs[] = {
    {"SV_POSITION", 0, 0, SignatureType::Float32, 4},
    {"TEXCOORD", 0, 1, SignatureType::Float32, 2},
};
constexpr SignatureElement PixelInputs[] = {
    {"SV_POSITION", 0, 0, SignatureType::Float32, 4},
    {"TEXCOORD", 0, 1, SignatureType::Float32, 2},
};
constexpr SignatureElement PixelOutputs[] = {
    {"SV_TARGET", 0, 0, SignatureType::Float32, 4},
};

constexpr ResourceBinding DefaultVertexResources[] = {
    {"cbPerObject", ResourceKind::ConstantBuffer, CbPerObject, 64},
    {"cbChangeOnResize", ResourceKind::ConstantBuffer, CbChangeOnResize, 64},
    {"cbChangeOnPanFade", ResourceKind::ConstantBuffer, CbChangeOnPanFade, 16},
};
constexpr ResourceBinding SimplePixelResources[] = {
    {"samLinear", ResourceKind::Sampler, SamLinear, 0},
    {"txPrimary", ResourceKind::Texture, TxPrimary, 0},
};
constexpr ResourceBinding CrossfadePixelResources[] = {
    {"samLinear", ResourceKind::Sampler, SamLinear, 0},
    {"txPrimary", ResourceKind::Texture, TxPrimary, 0},
    {"txSecondary", ResourceKind::Texture, TxSecondary, 0},
    {"txMask", ResourceKind::Texture, TxMask, 0},
    {"cbChangeOnPanFade", ResourceKind::ConstantBuffer, CbChangeOnPanFade, 16},
};

// ---- Constant-buffer access ---------------------------------------------------------------

// Float `index` of the buffer in `slot`; 0 where nothing is bound, as the device reads.
float ConstantAt(const ConstantBufferBindings& constants, UINT slot, UINT index)
{
    if (!constants.data[slot] || (index + 1) * sizeof(float) > constants.byteSize[slot])
        return 0.0f;
    float value;
    std::memcpy(&value, constants.data[slot] + index * sizeof(float), sizeof(float));
    return value;
}

// Row k of a matrix buffer applied to v: the dot product with that row.
float RowDot(const ConstantBufferBindings& constants, UINT slot, int row, const Float4& v)
{
    const UINT first = UINT(row) * 4;
    return v.x * ConstantAt(constants, slot, first) + v.y * ConstantAt(constants, slot, first + 1) +
           v.z * ConstantAt(constants, slot, first + 2) + v.w * ConstantAt(constants, slot, first + 3);
}

Float4 Transform(const ConstantBufferBindings& constants, UINT slot, const Float4& v)
{
    return {RowDot(constants, slot, 0, v), RowDot(constants, slot, 1, v), RowDot(constants, slot, 2, v),
            RowDot(constants, slot, 3, v)};
}

// ---- Vertex programs ----------------------------------------------------------------------

void DefaultVertex(const VertexInput& input, const ConstantBufferBindings& constants, VertexOutput& output)
{
    Float4 world = Transform(constants, CbPerObject, input.registers[0]);
    world.x -= ConstantAt(constants, CbChangeOnPanFade, 0);
    world.y -= ConstantAt(constants, CbChangeOnPanFade, 1);
    output.position = Transform(constants, CbChangeOnResize, world);
    output.texcoord = {input.registers[1].x, input.registers[1].y};
}

void FullScreenQuadVertex(const VertexInput& input, const ConstantBufferBindings&, VertexOutput& output)
{
    const float u = static_cast<float>((input.vertexId << 1) & 2);
    const float v = static_cast<float>(input.vertexId & 2);
    output.position = {u * 2.0f + -1.0f, v * -2.0f + 1.0f, 0.0f, 1.0f};
    output.texcoord = {u, v};
}

// ---- Pixel programs -----------------------------------------------------------------------

// How a span samples: texel for texel, all four texels inside, or clamped at the edges.
enum class Sampling { Aligned, Interior, Clamped };

template <Sampling Mode>
Lanes Sample(const BilinearWalker& walker)
{
    if constexpr (Mode == Sampling::Aligned)
        return walker.SampleAligned();
    else if constexpr (Mode == Sampling::Interior)
        return walker.SampleInterior();
    else
        return walker.SampleClamped();
}

// The red channel of Sample<Mode>: a mask needs no other.
template <Sampling Mode>
uint32_t SampleRed(const BilinearWalker& walker)
{
    if constexpr (Mode == Sampling::Interior)
        return walker.RedInterior();
    else
        return gpu::RedOf(Sample<Mode>(walker));
}

// The quickest sampling that gives every walker of a span its exact bilinear result.
template <typename... Walkers>
Sampling SamplingOf(const Walkers&... walkers)
{
    if ((walkers.Aligned() && ...))
        return Sampling::Aligned;
    if ((walkers.Interior() && ...))
        return Sampling::Interior;
    return Sampling::Clamped;
}

template <Sampling Mode>
void SimpleSpan(const PixelSpan& span, BilinearWalker primary)
{
    uint8_t* out = span.target;
    for (int i = 0; i < span.count; ++i, out += 4) {
        gpu::Store32(out, gpu::FromLanes(Sample<Mode>(primary)));
        primary.Step();
    }
}

void SimplePixel(const PixelSpan& span, const PixelStageBindings& bindings)
{
    const BilinearWalker primary(bindings.textures[TxPrimary], span);
    switch (SamplingOf(primary)) {
    case Sampling::Aligned: SimpleSpan<Sampling::Aligned>(span, primary); break;
    case Sampling::Interior: SimpleSpan<Sampling::Interior>(span, primary); break;
    case Sampling::Clamped: SimpleSpan<Sampling::Clamped>(span, primary); break;
    }
}

// The secondary's weight m x f in 1/256 steps is (m x fadeScale + 2^15) >> 16, m in 0..255.
uint32_t FadeScale(const ConstantBufferBindings& constants)
{
    const float fade = std::clamp(ConstantAt(constants, CbChangeOnPanFade, 2), 0.0f, 1.0f);
    return static_cast<uint32_t>(std::lround(fade * (256.0 / 255.0) * 65536.0));
}

template <Sampling Mode>
void CrossfadeSpan(const PixelSpan& span, uint32_t fadeScale, BilinearWalker primary, BilinearWalker secondary,
                   BilinearWalker mask)
{
    uint8_t* out = span.target;
    for (int i = 0; i < span.count; ++i, out += 4) {
        const uint32_t weight = (SampleRed<Mode>(mask) * fadeScale + 32768) >> 16;
        // An image with no weight is not read at all.
        Lanes colour;
        if (weight == 0)
            colour = Sample<Mode>(primary);
        else if (weight == 256)
            colour = Sample<Mode>(secondary);
        else
            colour = gpu::Lerp(Sample<Mode>(primary), Sample<Mode>(secondary), weight);
        gpu::Store32(out, gpu::FromLanes(colour));
        primary.Step();
        secondary.Step();
        mask.Step();
    }
}

void CrossfadePixel(const PixelSpan& span, const PixelStageBindings& bindings)
{
    const uint32_t fadeScale = FadeScale(bindings.constants);
    const BilinearWalker primary(bindings.textures[TxPrimary], span);
    const BilinearWalker secondary(bindings.textures[TxSecondary], span);
    const BilinearWalker mask(bindings.textures[TxMask], span);
    switch (SamplingOf(primary, secondary, mask)) {
    case Sampling::Aligned: CrossfadeSpan<Sampling::Aligned>(span, fadeScale, primary, secondary, mask); break;
    case Sampling::Interior: CrossfadeSpan<Sampling::Interior>(span, fadeScale, primary, secondary, mask); break;
    case Sampling::Clamped: CrossfadeSpan<Sampling::Clamped>(span, fadeScale, primary, secondary, mask); break;
    }
}

} // namespace

const gpu::ShaderProgram DefaultVertexProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Vertex, "vs_4_0", "VS", DefaultVertexInputs, VertexOutputs,
    DefaultVertexResources, DefaultVertex, nullptr};

const gpu::ShaderProgram FullScreenQuadVertexProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Vertex, "vs_4_0", "VS_FullScreenQuad", FullScreenQuadInputs,
    VertexOutputs, {}, FullScreenQuadVertex, nullptr};

const gpu::ShaderProgram SimplePixelProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Pixel, "ps_4_0", "PS_Simple", PixelInputs, PixelOutputs,
    SimplePixelResources, nullptr, SimplePixel};

const gpu::ShaderProgram CrossfadePixelProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Pixel, "ps_4_0", "PS_Crossfade", PixelInputs, PixelOutputs,
    CrossfadePixelResources, nullptr, CrossfadePixel};
