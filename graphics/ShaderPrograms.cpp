#include "graphics/ShaderPrograms.h"

#include "platform/gpu/raster/BilinearWalker.h"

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
    if constexpr (Mode == Sampling::Aligned)
        return walker.RedAligned();
    else if constexpr (Mode == Sampling::Interior)
        return walker.RedInterior();
    else
        return walker.RedClamped();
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

// A span inside the texture along one texel row (an image neither turned nor sheared).
void SimpleSpanAlongRow(const PixelSpan& span, BilinearWalker primary, const gpu::TextureBinding& texture)
{
    const gpu::RowSampler sampler(texture, primary.TexelY());
    uint8_t* out = span.target;
    for (int i = 0; i < span.count; ++i, out += 4, primary.Step())
        gpu::StoreWords(out, sampler.At(primary.TexelX()));
}

void SimplePixel(const PixelSpan& span, const PixelStageBindings& bindings)
{
    const BilinearWalker primary(bindings.textures[TxPrimary], span);
    const Sampling sampling = SamplingOf(primary);
    if (sampling == Sampling::Interior && primary.Level()) {
        SimpleSpanAlongRow(span, primary, bindings.textures[TxPrimary]);
        return;
    }
    switch (sampling) {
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

// ---- The crossfade's common case, four channels at once ----------------------------------
// Three textures of one size sample the same texel positions, so one walk serves all three,
// and the mask is read from its red plane. The colours are mixed in SSE2 words (along x, along
// y, then by the weight), which gives the bytes of the walker's Lerp.

struct CrossfadeTextures {
    const uint8_t* primary;
    const uint8_t* secondary;
    const uint8_t* maskRed;
    std::size_t pitch;     // of primary and secondary
    std::size_t redPitch;  // of the mask's red plane
};

// All three bound, of one size, the same pitch, and the mask with its red plane (which may
// come without texels).
bool SharesOneWalk(const PixelStageBindings& bindings)
{
    const gpu::TextureBinding &p = bindings.textures[TxPrimary], &s = bindings.textures[TxSecondary],
                              &m = bindings.textures[TxMask];
    return p.data && s.data && m.red && p.width == s.width && p.width == m.width &&
           p.height == s.height && p.height == m.height && p.rowPitch == s.rowPitch;
}

// Where a sample lies along y: the upper texel row's offsets and the weights of the rows.
struct TexelRow {
    TexelRow(int64_t ty, const CrossfadeTextures& t)
        : row(static_cast<std::size_t>(ty >> 8) * t.pitch), redRow(static_cast<std::size_t>(ty >> 8) * t.redPitch),
          fraction(static_cast<uint32_t>(ty & 255)), weights(fraction)
    {
    }
    std::size_t row;
    std::size_t redRow;
    uint32_t fraction;
    gpu::WordWeights weights;
};

// One pixel of the crossfade at texel column tx (8 fraction bits) on texel row `y`, all four
// texels inside.
inline void CrossfadeTexel(uint8_t* out, int64_t tx, const TexelRow& y, uint32_t fadeScale, const CrossfadeTextures& t)
{
    const std::size_t ix = static_cast<std::size_t>(tx >> 8);
    const uint32_t fractionX = static_cast<uint32_t>(tx & 255);
    const uint32_t m = gpu::RedMix(t.maskRed + y.redRow + ix, 1, t.redPitch, tx, y.fraction);
    const uint32_t weight = (m * fadeScale + 32768) >> 16;
    const std::size_t offset = y.row + ix * 4;
    const gpu::WordWeights fx(fractionX);
    // An image with no weight is not read at all.
    if (weight == 0 || weight == 256) {
        const uint8_t* texels = (weight == 0 ? t.primary : t.secondary) + offset;
        gpu::StoreWords(out, gpu::MixAlongY(gpu::MixAlongX(texels, texels + t.pitch, fx), y.weights));
        return;
    }
    const __m128i primaryRows = gpu::MixAlongX(t.primary + offset, t.primary + offset + t.pitch, fx);
    const __m128i secondaryRows = gpu::MixAlongX(t.secondary + offset, t.secondary + offset + t.pitch, fx);
    // Both samples mixed along y at once: words 0-3 the primary's, 4-7 the secondary's.
    const __m128i both = gpu::LerpWords(_mm_unpacklo_epi64(primaryRows, secondaryRows),
                                        _mm_unpackhi_epi64(primaryRows, secondaryRows), y.weights.first,
                                        y.weights.next);
    const gpu::WordWeights byWeight(weight);
    gpu::StoreWords(out, gpu::LerpWords(both, _mm_srli_si128(both, 8), byWeight.first, byWeight.next));
}

// A span along a texel row (the usual case: an image neither turned nor sheared) keeps its
// row and its weights along y.
void CrossfadeSpanOneWalk(const PixelSpan& span, uint32_t fadeScale, BilinearWalker walk, const CrossfadeTextures& t)
{
    uint8_t* out = span.target;
    if (walk.Level()) {
        const TexelRow y(walk.TexelY(), t);
        for (int i = 0; i < span.count; ++i, out += 4, walk.Step())
            CrossfadeTexel(out, walk.TexelX(), y, fadeScale, t);
        return;
    }
    for (int i = 0; i < span.count; ++i, out += 4, walk.Step())
        CrossfadeTexel(out, walk.TexelX(), TexelRow(walk.TexelY(), t), fadeScale, t);
}

void CrossfadePixel(const PixelSpan& span, const PixelStageBindings& bindings)
{
    const uint32_t fadeScale = FadeScale(bindings.constants);
    const BilinearWalker primary(bindings.textures[TxPrimary], span);
    const BilinearWalker secondary(bindings.textures[TxSecondary], span);
    const BilinearWalker mask(bindings.textures[TxMask], span);
    const Sampling sampling = SamplingOf(primary, secondary, mask);
    if (sampling == Sampling::Interior && SharesOneWalk(bindings)) {
        const gpu::TextureBinding& p = bindings.textures[TxPrimary];
        CrossfadeSpanOneWalk(span, fadeScale, primary,
                             {p.data, bindings.textures[TxSecondary].data, bindings.textures[TxMask].red, p.rowPitch,
                              std::size_t(p.width)});
        return;
    }
    switch (sampling) {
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
    CrossfadePixelResources, nullptr, CrossfadePixel, 1u << TxMask};
