#pragma once
// Triangle-list rasterization with the conventions of the hardware device: viewport
// transform with clip-space y up, vertex positions snapped to 1/256 pixel, a pixel drawn
// when its centre (x + 0.5, y + 0.5) is inside the triangle, the top-left rule on edges
// (pixels on an edge shared by two triangles are drawn once), culling by winding, and the
// texture coordinate interpolated linearly across the screen. Rows are spread over the
// shared worker pool; the pixel program runs over whole spans.

#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/d3d/ShaderProgram.h"

#include <span>

namespace gpu {

// R, G, B, A pixels drawn into, rows rowPitch bytes apart.
struct RenderSurface {
    uint8_t* data;
    int width;
    int height;
    std::size_t rowPitch;
};

struct RasterSettings {
    D3D11_CULL_MODE cullMode;
    bool frontCounterClockwise;
    D3D11_VIEWPORT viewport;
};

// Draws vertices[0..2], [3..5], ... as triangles. Triangles with a vertex at w <= 0 are
// not drawn (the device draws only geometry in front of the eye).
void RasterizeTriangles(const RenderSurface& target, const RasterSettings& settings,
                        std::span<const VertexOutput> vertices, PixelFunction program,
                        const PixelStageBindings& bindings);

} // namespace gpu
