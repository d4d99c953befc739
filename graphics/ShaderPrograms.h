#pragma once
// The four compiled shader programs that draw every image: the default and full-screen-quad
// vertex programs and the simple and crossfade pixel programs. Each object stands where
// bytecode would and is handed to the device with its size:
//     device->CreatePixelShader(&CrossfadePixelProgram, sizeof(CrossfadePixelProgram), nullptr, &shader);
//
// Registers: sampler samLinear s0; textures txPrimary t0, txSecondary t1, txMask t2;
// constant buffers cbPerObject b0 (mWorld), cbChangeOnResize b1 (mProjection),
// cbChangeOnPanFade b2 (pOffsetFade). A matrix is four rows of four floats; the programs
// take component k of a transformed vector as the dot product with row k.

#include "platform/gpu/d3d/ShaderProgram.h"

// In: POSITION (float3, w = 1), TEXCOORD0. Out: world, pan, projection; texcoord unchanged.
extern const gpu::ShaderProgram DefaultVertexProgram;
// In: SV_VERTEXID only. Out: a triangle covering the viewport, texcoord (0, 0) to (1, 1).
extern const gpu::ShaderProgram FullScreenQuadVertexProgram;
// txPrimary at the texcoord.
extern const gpu::ShaderProgram SimplePixelProgram;
// primary x (1 - m f) + secondary x (m f), m = txMask red, f = pOffsetFade.z.
extern const gpu::ShaderProgram CrossfadePixelProgram;
