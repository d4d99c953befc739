// One 1920 x 1080 frame of the pixel programs alone over 24-megapixel textures: the crossfade
// program over primary, secondary and mask, and the simple program over one image; beside them
// the floor, cv::warpAffine (INTER_LINEAR) of one 6000 x 4000 RGBA image into the same frame.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "graphics/ShaderPrograms.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr int ImageWidth = bench::PhotoWidth;
constexpr int ImageHeight = bench::PhotoHeight;
using bench::FrameHeight;
using bench::FrameWidth;
// The smaller ratio wins, so the whole image fits: min(1920 / 6000, 1080 / 4000) = min(0.32, 0.27)
// = 0.27. The image then covers 1620 x 1080 pixels of the frame, with 150 free on either side.
const float FitZoom = std::min(float(FrameWidth) / ImageWidth, float(FrameHeight) / ImageHeight);

// Five packed floats, 20 bytes. The stride in BindPipeline and the offset 12 of TEXCOORD repeat
// this layout as plain numbers and must change with it.
struct Vertex {
    float x, y, z, u, v;
};
// A square of side 1 about the origin, which the world matrix scales to the image's size. v grows
// downwards while y grows upwards, so the texture's first row lies at the top edge.
constexpr Vertex UnitQuad[] = {{-0.5f, 0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 0.5f, 1, 1},
                               {-0.5f, -0.5f, 0.5f, 0, 1}};
// Two triangles sharing the diagonal from corner 3 to corner 1. Both run clockwise, Direct3D's
// default front face; no rasterizer state is set here, so the default culling of back faces
// applies.
constexpr uint16_t UnitQuadIndices[] = {3, 0, 1, 2, 3, 1};

// Holds everything one frame needs. The constructor uploads the textures and binds the whole
// pipeline once, and Draw then relies on those bindings staying in place, so a benchmark that
// builds the scene before its loop times the drawing alone.
class FrameScene {
public:
    explicit FrameScene(bool crossfade)
    {
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, nullptr, 0, D3D11_SDK_VERSION, &device,
                          nullptr, &context);
        const D3D11_TEXTURE2D_DESC targetDesc{FrameWidth, FrameHeight, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                              D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
        device->CreateTexture2D(&targetDesc, nullptr, &target);
        device->CreateRenderTargetView(target.Get(), nullptr, &targetView);
        // The order of the views is the order of the shader's texture slots: primary 0, secondary
        // 1, mask 2. The simple program gets slot 0 only.
        views.push_back(MakeTexture(bench::ToRGBA(bench::PrimaryPhoto())));
        if (crossfade) {
            views.push_back(MakeTexture(bench::ToRGBA(bench::SecondaryPhoto())));
            views.push_back(MakeTexture(bench::ToRGBA(bench::ValidityMask())));
        }
        // Comes last because it binds the target view and the texture views made above.
        BindPipeline(crossfade);
    }

    void Draw()
    {
        // The clear covers the full frame, so the strips beside the fitted image are painted as
        // well.
        const float background[4] = {0.76f, 0.79f, 0.85f, 1.0f};
        context->ClearRenderTargetView(targetView.Get(), background);
        // Six indices are the quad's two triangles.
        context->DrawIndexed(6, 0, 0);
        context->Flush();
    }

private:
    // The texture's size is fixed at ImageWidth x ImageHeight and its format at four 8-bit
    // channels, so the image must have just that shape; nothing here checks it. The mask is
    // therefore widened to RGBA too.
    gpu::ComPtr<ID3D11ShaderResourceView> MakeTexture(const cv::Mat& image)
    {
        const D3D11_TEXTURE2D_DESC desc{ImageWidth, ImageHeight, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                        D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
        gpu::ComPtr<ID3D11Texture2D> texture;
        device->CreateTexture2D(&desc, nullptr, &texture);
        // The row pitch is the matrix's own step, so padded rows would upload correctly too.
        context->UpdateSubresource(texture.Get(), 0, nullptr, image.data, UINT(image.step[0]), 0);
        gpu::ComPtr<ID3D11ShaderResourceView> view;
        device->CreateShaderResourceView(texture.Get(), nullptr, &view);
        // The texture's local pointer ends here; the view holds its own reference and keeps the
        // texture alive.
        return view;
    }

    // Direct3D wants constant buffers in multiples of 16 bytes, which 64, 64 and 16 keep. The
    // initial data is passed at creation because an immutable buffer cannot be filled later.
    gpu::ComPtr<ID3D11Buffer> MakeBuffer(UINT bind, D3D11_USAGE usage, const void* data, UINT size)
    {
        const D3D11_BUFFER_DESC desc{size, usage, bind, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
        gpu::ComPtr<ID3D11Buffer> buffer;
        device->CreateBuffer(&desc, &initial, &buffer);
        return buffer;
    }

    void BindPipeline(bool crossfade)
    {
        // The image fitted to the frame and centred, as a control shows it after loading.
        const float world[16] = {ImageWidth, 0, 0, 0, 0, ImageHeight, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The frame's extent in image pixels: 1920 / 0.27 = 7111.1 by 1080 / 0.27 = 4000. The
        // image's half width of 3000 then lands at 3000 x 2 / 7111.1 = 0.84375 in clip space, 150
        // pixels from the frame's edge.
        const float w = FrameWidth / FitZoom, h = FrameHeight / FitZoom;
        // An orthographic projection with w left at 1. Depth maps 0.1 to 0 and 1000 to 1, so the
        // quad's z of 0.5 gives 0.4 / 999.9, about 0.0004, inside the clip range.
        const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / 999.9f, -0.1f / 999.9f, 0, 0, 0, 1};
        const float panFade[4] = {0, 0, 0.5f, 0};
        // Positions in this list become the vertex shader's constant slots 0, 1 and 2.
        buffers = {MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DEFAULT, world, 64),
                   MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DEFAULT, projection, 64),
                   MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DEFAULT, panFade, 16)};
        vertices = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_IMMUTABLE, UnitQuad, sizeof(UnitQuad));
        indices = MakeBuffer(D3D11_BIND_INDEX_BUFFER, D3D11_USAGE_IMMUTABLE, UnitQuadIndices, sizeof(UnitQuadIndices));
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        // The program object itself is the bytecode, so its address and sizeof are passed. The
        // layout is checked against the vertex program's inputs, which ties the element names to
        // that program.
        device->CreateInputLayout(elements, 2, &DefaultVertexProgram, sizeof(DefaultVertexProgram), &layout);
        device->CreateVertexShader(&DefaultVertexProgram, sizeof(DefaultVertexProgram), nullptr, &vertexShader);
        const gpu::ShaderProgram& pixelProgram = crossfade ? CrossfadePixelProgram : SimplePixelProgram;
        device->CreatePixelShader(&pixelProgram, sizeof(pixelProgram), nullptr, &pixelShader);

        ID3D11RenderTargetView* targets[] = {targetView.Get()};
        // No depth view is bound; the single quad has nothing to be sorted against.
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, FrameWidth, FrameHeight, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetInputLayout(layout.Get());
        const UINT stride = 20, offset = 0;
        ID3D11Buffer* vertexBuffers[] = {vertices.Get()};
        context->IASetVertexBuffers(0, 1, vertexBuffers, &stride, &offset);
        // The index format has to match the uint16_t elements of UnitQuadIndices.
        context->IASetIndexBuffer(indices.Get(), DXGI_FORMAT_R16_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        ID3D11Buffer* constants[] = {buffers[0].Get(), buffers[1].Get(), buffers[2].Get()};
        context->VSSetConstantBuffers(0, 3, constants);
        // The pixel shader reads the third buffer at slot 2, the same slot number it has in the
        // vertex shader.
        context->PSSetConstantBuffers(2, 1, &constants[2]);
        context->VSSetShader(vertexShader.Get(), nullptr, 0);
        context->PSSetShader(pixelShader.Get(), nullptr, 0);
        // Raw pointers for the call only; views keeps the ownership.
        std::vector<ID3D11ShaderResourceView*> bound;
        for (const auto& view : views)
            bound.push_back(view.Get());
        context->PSSetShaderResources(0, UINT(bound.size()), bound.data());
    }

    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<ID3D11DeviceContext> context;
    gpu::ComPtr<ID3D11Texture2D> target;
    gpu::ComPtr<ID3D11RenderTargetView> targetView;
    std::vector<gpu::ComPtr<ID3D11ShaderResourceView>> views;
    std::vector<gpu::ComPtr<ID3D11Buffer>> buffers;
    gpu::ComPtr<ID3D11Buffer> vertices, indices;
    gpu::ComPtr<ID3D11InputLayout> layout;
    gpu::ComPtr<ID3D11VertexShader> vertexShader;
    gpu::ComPtr<ID3D11PixelShader> pixelShader;
};

void BM_CrossfadeFrame(benchmark::State& state)
{
    FrameScene scene(true);
    for (auto _ : state)
        scene.Draw();
}
BENCHMARK(BM_CrossfadeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimpleFrame(benchmark::State& state)
{
    FrameScene scene(false);
    for (auto _ : state)
        scene.Draw();
}
BENCHMARK(BM_SimpleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peephole overlay of the crossfade control: its image-sized bitmap drawn over the frame
// at opacity 0.35 with linear interpolation, rectangles given bottom row first.
void BM_PeepholeOverlay(benchmark::State& state)
{
    gpu::ComPtr<ID3D11Device> device;
    D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, nullptr, 0, D3D11_SDK_VERSION, &device,
                      nullptr, nullptr);
    const D3D11_TEXTURE2D_DESC desc{FrameWidth, FrameHeight, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                    D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
    gpu::ComPtr<ID3D11Texture2D> texture;
    device->CreateTexture2D(&desc, nullptr, &texture);
    gpu::ComPtr<IDXGISurface> surface;
    // The surface is another interface of the same texture, so Direct2D draws straight into the
    // memory Direct3D allocated.
    texture->QueryInterface(IID_PPV_ARGS(&surface));
    gpu::ComPtr<ID2D1Factory> factory;
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory);
    gpu::ComPtr<ID2D1RenderTarget> target;
    factory->CreateDxgiSurfaceRenderTarget(
        surface.Get(),
        D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                     D2D1::PixelFormat(DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
        &target);
    gpu::ComPtr<ID2D1BitmapRenderTarget> peephole;
    // Equal logical and pixel sizes make one drawing unit one pixel, so the source rectangle below
    // can be given in image pixels.
    target->CreateCompatibleRenderTarget(D2D1::SizeF(ImageWidth, ImageHeight), D2D1::SizeU(ImageWidth, ImageHeight),
                                         &peephole);
    // Filled once with opaque red before the timing. The loop measures only the drawing of the
    // finished bitmap.
    peephole->BeginDraw();
    peephole->Clear(D2D1::ColorF(1, 0, 0, 1));
    peephole->EndDraw();
    gpu::ComPtr<ID2D1Bitmap> bitmap;
    peephole->GetBitmap(&bitmap);
    // left = (1920 - 6000 x 0.27) / 2 = 150 and top = (1080 - 4000 x 0.27) / 2 = 0, the place the
    // fitted image takes in the frame.
    const float left = (FrameWidth - ImageWidth * FitZoom) / 2, top = (FrameHeight - ImageHeight * FitZoom) / 2;
    // Both rectangles hold the lower edge in their top field: about 150, 1080, 1770, 0 here and 0,
    // 3999, 5999, 0 for the source. They must stay flipped together, or the edges would no longer
    // correspond.
    const D2D1_RECT_F destination{left, top + ImageHeight * FitZoom, left + ImageWidth * FitZoom, top};
    const D2D1_RECT_F source{0, ImageHeight - 1, ImageWidth - 1, 0};
    for (auto _ : state) {
        // The target is not cleared between iterations, so each overlay blends over the one
        // before; the area drawn stays the same.
        target->BeginDraw();
        target->DrawBitmap(bitmap.Get(), destination, 0.35f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, source);
        target->EndDraw();
    }
}
BENCHMARK(BM_PeepholeOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one bilinear resampling of one RGBA photo into the frame, fitted and centred.
void BM_WarpAffineFloor(benchmark::State& state)
{
    const cv::Mat image = bench::ToRGBA(bench::PrimaryPhoto());
    // Allocated once with the output's size and type, so warpAffine reuses it and the loop times
    // no allocation.
    cv::Mat frame(FrameHeight, FrameWidth, CV_8UC4);
    const double dx = (FrameWidth - ImageWidth * FitZoom) / 2, dy = (FrameHeight - ImageHeight * FitZoom) / 2;
    // Maps image to frame, and warpAffine inverts it itself: the corner (6000, 4000) goes to (6000
    // x 0.27 + 150, 4000 x 0.27 + 0) = (1770, 1080). Frame pixels outside the image get the
    // constant border.
    const cv::Mat transform = (cv::Mat_<double>(2, 3) << FitZoom, 0, dx, 0, FitZoom, dy);
    for (auto _ : state)
        cv::warpAffine(image, frame, transform, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
}
BENCHMARK(BM_WarpAffineFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
