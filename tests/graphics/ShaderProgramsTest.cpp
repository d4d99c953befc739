// The four shader programs drawn on the software device: positions, orientation, blending
// and sampling as the image controls rely on them.

#include "graphics/ShaderPrograms.h"
#include "platform/gpu/raster/BilinearWalker.h"
#include "tests/platform/gpu/SoftwareDeviceFixture.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// 20 bytes without padding. DrawUnitQuad() relies on this layout: position at byte 0, texcoord at
// byte 12.
struct Vertex {
    float x, y, z, u, v;
};

// The unit quad every image is drawn on: corners at +-0.5, texcoord (0, 0) top left.
constexpr Vertex UnitQuad[] = {{-0.5f, 0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 0.5f, 1, 1},
                               {-0.5f, -0.5f, 0.5f, 0, 1}};
// Two triangles, both clockwise seen from the front, so back-face culling keeps them. They share
// the edge from bottom left to top right.
constexpr uint16_t UnitQuadIndices[] = {3, 0, 1, 2, 3, 1};

struct Matrix {
    float rows[16];
};

// Buffer rows of a world matrix that scales the unit quad to w x h and moves it to (cx, cy).
Matrix World(float w, float h, float cx, float cy)
{
    // The translation sits in the fourth column. World(6, 4, 10, -3) takes the corner (-0.5, 0.5)
    // to (-3 + 10, 2 - 3) = (7, -1) and leaves z as it is.
    return {{w, 0, 0, cx, 0, h, 0, cy, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Buffer rows (the transpose) of the left-handed orthographic projection of a view rectangle
// centred on the origin: width x height world units, near 0.1, far 1000.
Matrix Projection(float width, float height)
{
    const float l = -width / 2, r = width / 2, b = -height / 2, t = height / 2, n = 0.1f, f = 1000.0f;
    // With the rectangle centred, l + r and t + b are 0 and only scales remain: for a width of 6,
    // x = 3 maps to 1. Depth becomes (z - n) / (f - n), so z = 0.5 gives about 0.0004, just inside
    // the range from 0 to 1.
    return {{2 / (r - l), 0, 0, -(l + r) / (r - l), 0, 2 / (t - b), 0, -(t + b) / (t - b), 0, 0, 1 / (f - n),
             -n / (f - n), 0, 0, 0, 1}};
}

std::vector<uint8_t> Pattern(int width, int height, int seed)
{
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
    // Alpha is 255 throughout. The other bytes step by 37 and are offset by the seed, so images of
    // different seeds can be told apart; seed 1 starts with 101, 138, 175.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 4 == 3) ? 255 : uint8_t((i * 37 + seed * 101) % 256);
    return pixels;
}

class ShaderProgramsTest : public SoftwareDeviceFixture {
protected:
    // Returns void because ASSERT_EQ leaves the function with a bare return.
    void MakeShaders()
    {
        // The device takes the program object itself, by address and size, where Direct3D normally
        // takes shader byte code.
        ASSERT_EQ(device->CreateVertexShader(&DefaultVertexProgram, sizeof(DefaultVertexProgram), nullptr, &defaultVs),
                  S_OK);
        ASSERT_EQ(device->CreateVertexShader(&FullScreenQuadVertexProgram, sizeof(FullScreenQuadVertexProgram),
                                             nullptr, &fullScreenVs),
                  S_OK);
        ASSERT_EQ(device->CreatePixelShader(&SimplePixelProgram, sizeof(SimplePixelProgram), nullptr, &simplePs), S_OK);
        ASSERT_EQ(device->CreatePixelShader(&CrossfadePixelProgram, sizeof(CrossfadePixelProgram), nullptr,
                                            &crossfadePs),
                  S_OK);
        // The rasterizer state the application uses: cull back faces, clockwise is front.
        const D3D11_RASTERIZER_DESC raster{D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0, 0, FALSE, FALSE, FALSE, FALSE};
        ASSERT_EQ(device->CreateRasterizerState(&raster, &rasterizer), S_OK);
        context->RSSetState(rasterizer.Get());
    }

    void SetUpTarget(UINT width, UINT height)
    {
        MakeTarget(width, height);
        MakeShaders();
        // Opaque blue is the background that the tests expect wherever nothing was drawn.
        Clear(0, 0, 1, 1);
    }

    void SetFade(float fade)
    {
        // The pan takes the first two floats and the fade the third. The fourth fills the buffer
        // up to 16 bytes, as constant buffer sizes must be multiples of 16.
        const float panFade[4] = {0, 0, fade, 0};
        panFadeBuffer = MakeConstantBuffer(panFade, 16);
        ID3D11Buffer* buffers[] = {panFadeBuffer.Get()};
        // Slot 2 of the pixel stage; DrawUnitQuad() binds the same layout to slot 2 of the vertex
        // stage for its pan.
        context->PSSetConstantBuffers(2, 1, buffers);
    }

    // The views go to slots 0 and up in the order given, which for the crossfade is primary,
    // secondary, mask. A fade must be set beforehand with SetFade().
    void DrawFullScreen(ID3D11PixelShader* pixelShader, std::vector<ID3D11ShaderResourceView*> views)
    {
        context->VSSetShader(fullScreenVs.Get(), nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        context->PSSetShaderResources(0, UINT(views.size()), views.data());
        // Six vertices for two triangles. No vertex buffer is bound here, so the vertex program
        // has to do without vertex data.
        context->Draw(6, 0);
    }

    // The unit quad through the default vertex program with the given constant buffers.
    void DrawUnitQuad(ID3D11ShaderResourceView* view, const Matrix& world, const Matrix& projection, float panX,
                      float panY)
    {
        // Offsets 0 and 12 match the fields of Vertex.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        gpu::ComPtr<ID3D11InputLayout> layout;
        ASSERT_EQ(device->CreateInputLayout(elements, 2, &DefaultVertexProgram, sizeof(DefaultVertexProgram), &layout),
                  S_OK);
        // Four vertices of 20 bytes. Immutable buffers cannot be written later, so their data goes
        // in at creation.
        const D3D11_BUFFER_DESC vbDesc{80, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA vbData{UnitQuad, 0, 0};
        // Six 16-bit indices, which is why the buffer is bound with a 16-bit format further down.
        const D3D11_BUFFER_DESC ibDesc{12, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA ibData{UnitQuadIndices, 0, 0};
        gpu::ComPtr<ID3D11Buffer> vertices, indices;
        ASSERT_EQ(device->CreateBuffer(&vbDesc, &vbData, &vertices), S_OK);
        ASSERT_EQ(device->CreateBuffer(&ibDesc, &ibData, &indices), S_OK);
        const float panFade[4] = {panX, panY, 0, 0};
        auto perObject = MakeConstantBuffer(world.rows, 64);
        auto resize = MakeConstantBuffer(projection.rows, 64);
        auto pan = MakeConstantBuffer(panFade, 16);

        context->IASetInputLayout(layout.Get());
        const UINT stride = 20, offset = 0;
        ID3D11Buffer* vb[] = {vertices.Get()};
        context->IASetVertexBuffers(0, 1, vb, &stride, &offset);
        context->IASetIndexBuffer(indices.Get(), DXGI_FORMAT_R16_UINT, 0);
        // The order is the slot order: world matrix, projection, then pan.
        ID3D11Buffer* constants[] = {perObject.Get(), resize.Get(), pan.Get()};
        context->VSSetConstantBuffers(0, 3, constants);
        context->VSSetShader(defaultVs.Get(), nullptr, 0);
        context->PSSetShader(simplePs.Get(), nullptr, 0);
        context->PSSetShaderResources(0, 1, &view);
        context->DrawIndexed(6, 0, 0);
    }

    static Pixel Texel(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        // Rows are packed, four bytes a pixel: in an image 4 wide, texel (3, 2) starts at byte (2
        // * 4 + 3) * 4 = 44.
        const std::size_t at = (std::size_t(y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    gpu::ComPtr<ID3D11VertexShader> defaultVs, fullScreenVs;
    gpu::ComPtr<ID3D11PixelShader> simplePs, crossfadePs;
    gpu::ComPtr<ID3D11RasterizerState> rasterizer;
    gpu::ComPtr<ID3D11Buffer> panFadeBuffer;
};

TEST_F(ShaderProgramsTest, FullScreenQuadReproducesATextureOfTheViewportSizeTexelForTexel)
{
    SetUpTarget(7, 5);
    const auto pixels = Pattern(7, 5, 1);
    const auto texture = MakeTexture(7, 5, pixels);
    // Each pixel centre falls on a texel centre: (x + 0.5) / 7 * 7 - 0.5 is x. Bilinear sampling
    // then weighs one texel fully, so exact equality can be demanded.
    DrawFullScreen(simplePs.Get(), {texture.Get()});
    const std::vector<Pixel> drawn = ReadBack();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(drawn[y * 7 + x], Texel(pixels, 7, x, y)) << x << "," << y;
}

TEST_F(ShaderProgramsTest, UnitQuadAtZoomOneShowsTheImageUprightPixelForPixel)
{
    SetUpTarget(6, 4);
    const auto pixels = Pattern(6, 4, 2);
    const auto texture = MakeTexture(6, 4, pixels);
    // Image centre at world (10, -3), panned to the centre of the view.
    DrawUnitQuad(texture.Get(), World(6, 4, 10, -3), Projection(6, 4), 10, -3);
    // The pan cancels the image's offset and the image fills the view, so each pixel shows one
    // texel. Row 0 must be at the top, which fails if y is flipped.
    const std::vector<Pixel> drawn = ReadBack();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(drawn[y * 6 + x], Texel(pixels, 6, x, y)) << x << "," << y;
}

TEST_F(ShaderProgramsTest, UnitQuadAtZoomTwoLandsWhereTheMatricesPutIt)
{
    SetUpTarget(12, 10);
    const auto pixels = Pattern(4, 3, 3);
    const auto texture = MakeTexture(4, 3, pixels);
    // Zoom 2: the view is 6 x 5 world units; the 4 x 3 image becomes 8 x 6 pixels. Panning
    // to (1, 0) moves it one world unit (two pixels) to the left of the centre.
    DrawUnitQuad(texture.Get(), World(4, 3, 0, 0), Projection(6, 5), 1, 0);
    const std::vector<Pixel> drawn = ReadBack();
    // That is left = 0 and top = 2, with pixels of half a world unit.
    const int left = 12 / 2 - 4 - 2, top = 10 / 2 - 3;  // image from (0, 2) to (7, 7)
    const Pixel background{0, 0, 255, 255};
    // Only the corners are compared with single texels. The first pixel samples at 0.5 / 8 * 4 -
    // 0.5 = -0.25, where clamping makes both neighbours texel 0; pixels further in mix texels.
    EXPECT_EQ(drawn[top * 12 + left], Texel(pixels, 4, 0, 0));
    EXPECT_EQ(drawn[top * 12 + left + 7], Texel(pixels, 4, 3, 0));
    EXPECT_EQ(drawn[(top + 5) * 12 + left], Texel(pixels, 4, 0, 2));
    EXPECT_EQ(drawn[(top + 5) * 12 + left + 7], Texel(pixels, 4, 3, 2));
    // One pixel above, below and to the right of the image must still be background. To the left
    // there is none, as the image begins at column 0.
    EXPECT_EQ(drawn[(top - 1) * 12 + left], background);
    EXPECT_EQ(drawn[(top + 6) * 12 + left], background);
    EXPECT_EQ(drawn[top * 12 + left + 8], background);
}

TEST_F(ShaderProgramsTest, UnitQuadAtFractionalPanCoversItsInsideWithoutGaps)
{
    SetUpTarget(16, 16);
    // A white texture gives white for any sample position, so the test depends on coverage alone
    // and a missed pixel shows up blue.
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    const auto texture = MakeTexture(4, 4, white);
    // A 10.3 x 9.7 quad whose diagonal crosses the target at arbitrary sub-pixel places.
    DrawUnitQuad(texture.Get(), World(10.3f, 9.7f, 0, 0), Projection(16, 16), 0.37f, -0.21f);
    const std::vector<Pixel> drawn = ReadBack();
    // The edges in pixels are 2.48, 12.78, 2.94 and 12.64. A positive x pan moves the quad left
    // and a negative y pan moves it up, since y points down on the target.
    const double left = 8 - 5.15 - 0.37, right = 8 + 5.15 - 0.37, top = 8 - 4.85 - 0.21, bottom = 8 + 4.85 - 0.21;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // A pixel is covered when its centre is. Centres within 0.01 of an edge are left
            // unjudged, as vertex positions are rounded to fractions of a pixel; column 2, centred
            // at 2.5, lies 0.02 inside and is checked.
            const bool inside = cx > left + 0.01 && cx < right - 0.01 && cy > top + 0.01 && cy < bottom - 0.01;
            const bool outside = cx < left - 0.01 || cx > right + 0.01 || cy < top - 0.01 || cy > bottom + 0.01;
            if (inside) {
                EXPECT_EQ(drawn[y * 16 + x], (Pixel{255, 255, 255, 255})) << x << "," << y;
            }
            if (outside) {
                EXPECT_EQ(drawn[y * 16 + x], (Pixel{0, 0, 255, 255})) << x << "," << y;
            }
        }
    }
}

TEST_F(ShaderProgramsTest, CrossfadeGivesThePrimaryWhereTheMaskIsBlack)
{
    SetUpTarget(5, 4);
    const auto primary = Pattern(5, 4, 4), secondary = Pattern(5, 4, 5);
    std::vector<uint8_t> mask(5 * 4 * 4, 0);
    const auto p = MakeTexture(5, 4, primary), s = MakeTexture(5, 4, secondary), m = MakeTexture(5, 4, mask);
    // The fade must not matter under a black mask, so the result is the exact primary even at 1.
    for (const float fade : {0.0f, 0.7f, 1.0f}) {
        SetFade(fade);
        DrawFullScreen(crossfadePs.Get(), {p.Get(), s.Get(), m.Get()});
        const std::vector<Pixel> drawn = ReadBack();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(drawn[i], Texel(primary, 5, i % 5, i / 5)) << "fade " << fade << " pixel " << i;
    }
}

TEST_F(ShaderProgramsTest, CrossfadeWithAWhiteMaskMixesByTheFade)
{
    SetUpTarget(4, 1);
    const std::vector<uint8_t> primary = {200, 0, 10, 255, 100, 50, 254, 255, 0, 0, 0, 255, 30, 60, 90, 255};
    const std::vector<uint8_t> secondary = {100, 100, 30, 255, 0, 250, 2, 255, 255, 255, 255, 255, 90, 60, 30, 255};
    // A full mask leaves the fade as the only weight between the two images.
    const std::vector<uint8_t> mask(16, 255);
    const auto p = MakeTexture(4, 1, primary), s = MakeTexture(4, 1, secondary), m = MakeTexture(4, 1, mask);

    SetFade(0.5f);
    DrawFullScreen(crossfadePs.Get(), {p.Get(), s.Get(), m.Get()});
    std::vector<Pixel> drawn = ReadBack();
    // 200 and 100 must give 150. For 0 and 255 the mean is 127.5, and the tolerance of half a step
    // accepts 127 or 128.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(drawn[i][c], (primary[i * 4 + c] + secondary[i * 4 + c]) / 2.0, 0.5) << i << "," << c;

    // At full weight no rounding is allowed: the secondary must come through unchanged.
    SetFade(1.0f);
    DrawFullScreen(crossfadePs.Get(), {p.Get(), s.Get(), m.Get()});
    drawn = ReadBack();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(drawn[i], Texel(secondary, 4, i, 0));
}

// Bilinear CLAMP sampling computed in floating point, with the texel position kept to
// 8 fraction bits as the hardware keeps it.
double ReferenceSample(const std::vector<uint8_t>& pixels, int width, int height, double u, double v, int channel)
{
    // Subtracting 0.5 measures from texel centres. For pixel 5 of 13 over 3 texels, 5.5 / 13 * 3 -
    // 0.5 = 0.7692, which rounds to 197/256 = 0.7695.
    const double tx = std::round((u * width - 0.5) * 256) / 256, ty = std::round((v * height - 0.5) * 256) / 256;
    // floor is needed because positions left of the first centre are negative: -0.38 must give
    // texel -1 and a fraction of 0.62, where a plain cast would give 0 and a negative fraction.
    const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
    const double fx = tx - x0, fy = ty - y0;
    const auto at = [&](int x, int y) {
        // Clamping the index repeats the edge texel, so texel -1 reads as texel 0.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return double(pixels[(std::size_t(y) * width + x) * 4 + channel]);
    };
    // Mixes along x in both rows first, then between the rows by fy.
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

TEST_F(ShaderProgramsTest, BilinearSamplingBetweenTexelsMatchesTheReference)
{
    SetUpTarget(13, 11);  // magnifies 3 x 2 texels to sub-texel positions of every kind
    // The alphas vary as well, since the test compares all four channels of the sample.
    const std::vector<uint8_t> pixels = {0,   255, 17,  255, 200, 100, 3,   128, 90, 90, 250, 0,
                                         255, 0,   120, 64,  33,  66,  199, 255, 7,  240, 1,   255};
    const auto texture = MakeTexture(3, 2, pixels);
    DrawFullScreen(simplePs.Get(), {texture.Get()});
    const std::vector<Pixel> drawn = ReadBack();
    // The reference keeps fractions while the target holds whole bytes, so a difference of up to
    // one step is accepted.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(drawn[y * 13 + x][c], ReferenceSample(pixels, 3, 2, (x + 0.5) / 13, (y + 0.5) / 11, c), 1.0)
                    << x << "," << y << " channel " << c;
}

TEST_F(ShaderProgramsTest, CrossfadeSeesTheMaskAsWrittenSinceTheLastDraw)
{
    SetUpTarget(5, 4);
    const auto primary = Pattern(5, 4, 4), secondary = Pattern(5, 4, 5);
    const std::vector<uint8_t> black(5 * 4 * 4, 0), white(5 * 4 * 4, 255);
    const auto p = MakeTexture(5, 4, primary), s = MakeTexture(5, 4, secondary), m = MakeTexture(5, 4, black);
    gpu::ComPtr<ID3D11Resource> mask;
    // The draws use the view, but uploads and copies address the texture behind it.
    m->GetResource(&mask);
    const auto whiteMask = MakeTexture(5, 4, white);
    gpu::ComPtr<ID3D11Resource> whiteResource;
    whiteMask->GetResource(&whiteResource);
    // At full fade a black mask shows the primary and a white one the secondary, so a draw reveals
    // which mask contents it used.
    SetFade(1.0f);
    // Draws again on every call with the same views bound; only the mask's contents change between
    // calls, and each way of changing them must reach the next draw.
    const auto expectEverywhere = [&](const std::vector<uint8_t>& image, const char* after) {
        DrawFullScreen(crossfadePs.Get(), {p.Get(), s.Get(), m.Get()});
        const std::vector<Pixel> drawn = ReadBack();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(drawn[i], Texel(image, 5, i % 5, i / 5)) << after << ", pixel " << i;
    };
    expectEverywhere(primary, "a black mask");
    context->UpdateSubresource(mask.Get(), 0, nullptr, white.data(), 20, 0);
    expectEverywhere(secondary, "an upload of white");
    // Left, top, front, right, bottom, back, with the far sides exclusive: five texels of row 0.
    const D3D11_BOX firstRow{0, 0, 0, 5, 1, 1};
    context->UpdateSubresource(mask.Get(), 0, &firstRow, black.data(), 20, 0);
    DrawFullScreen(crossfadePs.Get(), {p.Get(), s.Get(), m.Get()});
    // Pixel 0 lies in the row turned black and pixel 19 in the last row, which must have stayed
    // white.
    EXPECT_EQ(ReadBack()[0], Texel(primary, 5, 0, 0)) << "a partial upload of black";
    EXPECT_EQ(ReadBack()[19], Texel(secondary, 5, 4, 3)) << "a partial upload of black";
    context->CopyResource(mask.Get(), whiteResource.Get());
    expectEverywhere(secondary, "a copy of white");
}

// The crossfade program given the mask's red plane, as the device binds it, against the same
// program reading the mask's texels, over random textures, spans and fades: spans inside the
// textures, over their edges and texel for texel.
TEST(CrossfadeProgram, RedPlaneGivesThePixelsOfTheTexels)
{
    // A fixed seed repeats the same rounds from run to run, so the round number in a failure is
    // enough to find the case again.
    std::mt19937 random(20261215);
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    for (int round = 0; round < 600; ++round) {
        // Widths from 2 to 61 and heights from 2 to 41, so bilinear sampling has two different
        // texels in both directions.
        const int w = 2 + int(random() % 60), h = 2 + int(random() % 40);
        std::vector<uint8_t> primary(std::size_t(w) * h * 4), secondary(primary.size()), mask(primary.size());
        std::vector<uint8_t> red(std::size_t(w) * h);
        for (auto* image : {&primary, &secondary, &mask})
            for (uint8_t& byte : *image)
                byte = uint8_t(random());
        // Red areas of 0 and 255, where the program reads one image alone, and of any value.
        for (std::size_t i = 0; i < red.size(); ++i) {
            // The kind changes after every seven texels, so neighbouring samples often meet only 0
            // or only 255. In round 0, texels 0 to 6 get red 0, 7 to 13 get 255 and 14 to 20 keep
            // their random value; the round shifts the pattern.
            const uint32_t kind = (i / 7 + round) % 3;
            mask[i * 4] = kind == 0 ? 0 : kind == 1 ? 255 : mask[i * 4];
            // The plane must repeat the mask's red bytes exactly, or the two runs below would see
            // different masks.
            red[i] = mask[i * 4];
        }
        // Every fourth round uses a fade of exactly 1; the others range from -0.2 to 1.2 and so
        // include values outside 0 to 1.
        const float panFade[4] = {0, 0, round % 4 == 0 ? 1.0f : float(real(-0.2, 1.2)), 0};
        gpu::PixelStageBindings texels;
        const std::size_t pitch = std::size_t(w) * 4;
        texels.textures[0] = {primary.data(), w, h, pitch};
        texels.textures[1] = {secondary.data(), w, h, pitch};
        texels.textures[2] = {mask.data(), w, h, pitch};
        // Slot 2 with the fade in the third float, as SetFade() binds it for the device. Only the
        // pointer is stored, so panFade has to stay in scope for both calls.
        texels.constants.data[2] = reinterpret_cast<const std::byte*>(panFade);
        texels.constants.byteSize[2] = 16;
        gpu::PixelStageBindings plane = texels;
        // The only difference between the two bindings. The plane has one byte a texel and w bytes
        // a row.
        plane.textures[2].red = red.data();

        const int count = 1 + int(random() % 200);
        // The general case starts up to 0.3 of the texture outside its edges and moves up to three
        // texels a pixel in either direction, so many spans cross a border.
        gpu::PixelSpan span{nullptr, count, real(-0.3, 1.3), real(-0.3, 1.3), real(-3, 3) / w,
                            round % 3 == 0 ? 0.0 : real(-0.5, 0.5) / h};
        if (round % 3 == 1) {  // inside: every sample's four texels in the textures, level or not
            // Dividing by the count limits the whole span to less than one texel across, and the
            // next line to half a texel up or down; odd rounds stay level.
            span.du = real(0, 1) / (w * count);
            span.dv = round % 2 ? 0.0 : real(-0.5, 0.5) / (h * count);
            span.u = real(1.0, w - 1.0) / w;
            span.v = real(1.0, h - 1.0) / h;
        } else if (round % 5 == 2) {  // texel for texel
            // The start leaves room for the whole span: with w = 10 and a count of 4 it is texel 0
            // to 6, so the last texel is at most 9. Adding 0.5 puts every sample on a texel
            // centre.
            span.count = 1 + int(random() % w);
            span.u = (int(random() % (w - span.count + 1)) + 0.5) / w;
            span.v = (int(random() % h) + 0.5) / h;
            span.du = 1.0 / w;
            span.dv = 0;
        }
        // Sized from span.count, not count, because the texel-for-texel case has just changed it.
        std::vector<uint8_t> fromTexels(std::size_t(span.count) * 4), fromPlane(fromTexels.size());
        span.target = fromTexels.data();
        // The program is called directly, without a device, and writes four bytes a pixel to
        // span.target.
        CrossfadePixelProgram.pixel(span, texels);
        span.target = fromPlane.data();
        CrossfadePixelProgram.pixel(span, plane);
        // Both ways must agree in each byte; no rounding difference is tolerated.
        ASSERT_EQ(fromPlane, fromTexels) << "round " << round;
    }
}

// The simple program against the walker's sampling chosen pixel by pixel (the straightforward
// path), over random textures and spans: inside along a texel row, on a slant, over the edges.
TEST(SimpleProgram, GivesTheWalkersSamplePixelByPixel)
{
    // Fixed, so that a failing round can be run again.
    std::mt19937 random(5);
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    for (int round = 0; round < 400; ++round) {
        const int w = 2 + int(random() % 60), h = 2 + int(random() % 40);
        std::vector<uint8_t> texels(std::size_t(w) * h * 4);
        for (uint8_t& byte : texels)
            byte = uint8_t(random());
        gpu::PixelStageBindings bindings;
        bindings.textures[0] = {texels.data(), w, h, std::size_t(w) * 4};
        const int count = 1 + int(random() % 200);
        // Odd rounds keep this span: level, possibly starting outside the texture, and moving up
        // to three texels a pixel forwards or backwards.
        gpu::PixelSpan span{nullptr, count, real(-0.3, 1.3), real(-0.3, 1.3), real(-3, 3) / w, 0.0};
        if (round % 2 == 0) {  // inside, level or not
            span.u = real(1.0, w - 1.0) / w;
            span.v = real(1.0, h - 1.0) / h;
            // Over its whole length the span moves less than one texel to the left or right, and
            // at most half a texel vertically; every second of these rounds is level.
            span.du = real(-1, 1) / (w * count);
            span.dv = round % 4 == 0 ? 0.0 : real(-0.5, 0.5) / (h * count);
        }
        std::vector<uint8_t> drawn(std::size_t(count) * 4);
        span.target = drawn.data();
        SimplePixelProgram.pixel(span, bindings);
        // Starts from the same span as the program, so both begin at the same u and v.
        gpu::BilinearWalker walker(bindings.textures[0], span);
        // The walker holds the position, so it must step exactly once for each pixel and in order.
        for (int i = 0; i < count; ++i, walker.Step()) {
            uint32_t pixel;
            // Copied because the byte buffer is not an array of uint32_t, and reading it through a
            // cast pointer would break the aliasing rules.
            std::memcpy(&pixel, drawn.data() + i * 4, 4);
            ASSERT_EQ(pixel, gpu::FromLanes(walker.Sample())) << "round " << round << " pixel " << i;
        }
    }
}

} // namespace
