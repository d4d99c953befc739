#pragma once
// A render target of exactly an image's size, for drawing off screen and reading the
// result back as tightly packed B, G, R rows. Made for one save: drawn into once,
// read once.

#include "platform/gpu/d3d/D3D11.h"

#include <cstddef>

class COffscreenRenderer {
public:
    // Makes the target texture, its view and a CPU-readable copy; IsValid() tells
    // whether all three exist. Failures are logged.
    COffscreenRenderer(unsigned width, unsigned height);
    ~COffscreenRenderer();
    COffscreenRenderer(const COffscreenRenderer&) = delete;
    COffscreenRenderer& operator=(const COffscreenRenderer&) = delete;

    bool IsValid() const { return valid; }
    // The view to bind as render target while drawing; owned by the renderer (no new
    // reference), null when not valid.
    ID3D11RenderTargetView* GetRenderTargetView() const { return renderTargetView; }

    // Copies what was drawn into `buffer`: height rows, top first, width x 3 bytes
    // each (blue, green, red), no padding. False, with `buffer` untouched, when it
    // holds fewer than width x height x 3 bytes, the renderer is not valid or the
    // copy cannot be mapped.
    bool GetPixelData(unsigned char* buffer, size_t bufferSize);

private:
    bool valid;
    UINT width;
    UINT height;
    ID3D11Texture2D* renderTexture;
    ID3D11Texture2D* stagingTexture;
    ID3D11RenderTargetView* renderTargetView;
};
