// An imaging bitmap, the texture uploaded whole from it while it is locked for reading, and a
// copy of that texture share one buffer; whichever of them is written gets pixels of its own
// first, so the others keep theirs.

#include "ImagingFactoryFixture.h"
#include "platform/gpu/d3d/D3D11.h"

#include "platform/gpu/d3d/ShaderProgram.h"
#include "platform/gpu/memory/SharedPixels.h"

#include <array>
#include <cstring>

#include <functional>
#include <ostream>
#include <string>

namespace {

constexpr UINT Width = 5;
constexpr UINT Height = 70;  // more than one band of rows, so copies are spread over the threads
using Pixel = std::array<uint8_t, 4>;
constexpr Pixel Written{9, 8, 7, 6};

// The bitmap's first pixels: colours, or grey ones (as a mask's), which the buffer keeps one
// byte each while no reader needs four.
bool greyOriginal = false;

Pixel Original(UINT x, UINT y)
{
    if (greyOriginal)
        return {uint8_t(x * 40 + y), uint8_t(x * 40 + y), uint8_t(x * 40 + y), 255};
    return {uint8_t(x), uint8_t(y), uint8_t(x + y), 255};
}

// A full-target triangle that writes `Written` wherever it covers.
void CoverTargetVertex(const gpu::VertexInput& input, const gpu::ConstantBufferBindings&, gpu::VertexOutput& output)
{
    const float u = float((input.vertexId << 1) & 2);
    const float v = float(input.vertexId & 2);
    output.position = {u * 2.0f - 1.0f, 1.0f - v * 2.0f, 0.0f, 1.0f};
    output.texcoord = {0, 0};
}

void WrittenPixel(const gpu::PixelSpan& span, const gpu::PixelStageBindings&)
{
    for (int i = 0; i < span.count; ++i)
        std::memcpy(span.target + i * 4, Written.data(), 4);
}

constexpr gpu::SignatureElement PositionOutput[] = {{"SV_POSITION", 0, 0, gpu::SignatureType::Float32, 4}};
const gpu::ShaderProgram CoverTargetProgram{gpu::ShaderProgramTag, gpu::ShaderStage::Vertex, "vs_4_0", "VS", {},
                                            PositionOutput, {}, CoverTargetVertex, nullptr};
const gpu::ShaderProgram WrittenPixelProgram{gpu::ShaderProgramTag, gpu::ShaderStage::Pixel, "ps_4_0", "PS",
                                             PositionOutput, {}, {}, nullptr, WrittenPixel};

D3D11_TEXTURE2D_DESC Desc(D3D11_USAGE usage, UINT bind, UINT cpu)
{
    return {Width, Height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, usage, bind, cpu, 0};
}

// The three holders of the shared pixels.
enum class Holder { Bitmap, Uploaded, Copy };

// Public: the table of writes below reaches the holders.
class SharedPixelsTest : public ImagingFactoryFixture {
public:
    void SetUp() override
    {
        ImagingFactoryFixture::SetUp();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, &context),
                  S_OK);
        MakeHolders();
    }

    void MakeHolders()
    {
        ASSERT_EQ(factory->CreateBitmap(Width, Height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, &bitmap),
                  S_OK);
        WriteBitmap([](UINT x, UINT y) { return Original(x, y); });
        // As a control loads an image: an empty texture, then the bitmap's bytes uploaded whole.
        const D3D11_TEXTURE2D_DESC uploadedDesc =
            Desc(D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0);
        ASSERT_EQ(device->CreateTexture2D(&uploadedDesc, nullptr, &uploaded), S_OK);
        {
            const gpu::ComPtr<IWICBitmapLock> lock = Lock(WICBitmapLockRead);
            context->UpdateSubresource(uploaded.Get(), 0, nullptr, LockedBytes(lock.Get()), Width * 4, 0);
        }
        const D3D11_TEXTURE2D_DESC copyDesc =
            Desc(D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
        ASSERT_EQ(device->CreateTexture2D(&copyDesc, nullptr, &copy), S_OK);
        context->CopyResource(copy.Get(), uploaded.Get());
    }

    gpu::ComPtr<IWICBitmapLock> Lock(DWORD flags)
    {
        gpu::ComPtr<IWICBitmapLock> lock;
        EXPECT_EQ(bitmap->Lock(nullptr, flags, &lock), S_OK);
        return lock;
    }

    static BYTE* LockedBytes(IWICBitmapLock* lock)
    {
        UINT size = 0;
        WICInProcPointer data = nullptr;
        EXPECT_EQ(lock->GetDataPointer(&size, &data), S_OK);
        return data;
    }

    void WriteBitmap(const std::function<Pixel(UINT, UINT)>& pixel)
    {
        const gpu::ComPtr<IWICBitmapLock> lock = Lock(WICBitmapLockWrite);
        BYTE* const bytes = LockedBytes(lock.Get());
        for (UINT y = 0; y < Height; ++y)
            for (UINT x = 0; x < Width; ++x)
                std::memcpy(bytes + (y * Width + x) * 4, pixel(x, y).data(), 4);
    }

    // A texture of `Written` pixels, as the source of a copy or an upload.
    std::vector<uint8_t> WrittenRows() const
    {
        std::vector<uint8_t> rows;
        for (UINT i = 0; i < Width * Height; ++i)
            rows.insert(rows.end(), Written.begin(), Written.end());
        return rows;
    }

    std::vector<Pixel> Pixels(Holder holder)
    {
        std::vector<Pixel> pixels(std::size_t(Width) * Height);
        if (holder == Holder::Bitmap) {
            const gpu::ComPtr<IWICBitmapLock> lock = Lock(WICBitmapLockRead);
            std::memcpy(pixels.data(), LockedBytes(lock.Get()), pixels.size() * 4);
            return pixels;
        }
        // Through a staging texture of its own, which shares the pixels it copies.
        const D3D11_TEXTURE2D_DESC desc = Desc(D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
        gpu::ComPtr<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        context->CopyResource(staging.Get(), holder == Holder::Uploaded ? uploaded.Get() : copy.Get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        for (UINT y = 0; y < Height; ++y)
            std::memcpy(&pixels[y * Width], static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch, Width * 4);
        context->Unmap(staging.Get(), 0);
        return pixels;
    }

    void Render()
    {
        gpu::ComPtr<ID3D11VertexShader> vertexShader;
        gpu::ComPtr<ID3D11PixelShader> pixelShader;
        gpu::ComPtr<ID3D11RenderTargetView> view;
        gpu::ComPtr<ID3D11RasterizerState> noCulling;
        ASSERT_EQ(device->CreateVertexShader(&CoverTargetProgram, sizeof CoverTargetProgram, nullptr, &vertexShader),
                  S_OK);
        ASSERT_EQ(device->CreatePixelShader(&WrittenPixelProgram, sizeof WrittenPixelProgram, nullptr, &pixelShader),
                  S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(uploaded.Get(), nullptr, &view), S_OK);
        const D3D11_RASTERIZER_DESC raster{D3D11_FILL_SOLID, D3D11_CULL_NONE, FALSE, 0, 0, 0, FALSE, FALSE, FALSE,
                                           FALSE};
        ASSERT_EQ(device->CreateRasterizerState(&raster, &noCulling), S_OK);
        ID3D11RenderTargetView* const views[] = {view.Get()};
        context->OMSetRenderTargets(1, views, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(Width), float(Height), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->RSSetState(noCulling.Get());
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader.Get(), nullptr, 0);
        context->PSSetShader(pixelShader.Get(), nullptr, 0);
        context->Draw(3, 0);
    }

    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<ID3D11DeviceContext> context;
    gpu::ComPtr<IWICBitmap> bitmap;
    gpu::ComPtr<ID3D11Texture2D> uploaded;  // shader resource and render target
    gpu::ComPtr<ID3D11Texture2D> copy;      // staging, readable and writable
};

TEST_F(SharedPixelsTest, AnUploadFromALockedBitmapAndACopyOfItShareTheBitmapsBytes)
{
    const gpu::ComPtr<IWICBitmapLock> lock = Lock(WICBitmapLockRead);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(copy.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(mapped.pData, LockedBytes(lock.Get()));
    context->Unmap(copy.Get(), 0);
}

TEST_F(SharedPixelsTest, ABitmapWrittenWithTheBytesOfAnotherSharesThemUntilEitherIsWritten)
{
    gpu::ComPtr<IWICBitmap> first = bitmap;
    ASSERT_EQ(factory->CreateBitmap(Width, Height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, &bitmap),
              S_OK);
    WriteBitmap([](UINT x, UINT y) { return Original(x, y); });
    BYTE* firstBytes = nullptr;
    {
        gpu::ComPtr<IWICBitmapLock> firstLock;
        ASSERT_EQ(first->Lock(nullptr, WICBitmapLockRead, &firstLock), S_OK);
        firstBytes = LockedBytes(firstLock.Get());
        EXPECT_EQ(LockedBytes(Lock(WICBitmapLockRead).Get()), firstBytes);
    }
    WriteBitmap([](UINT, UINT) { return Written; });
    EXPECT_EQ(Pixels(Holder::Bitmap), std::vector<Pixel>(std::size_t(Width) * Height, Written));
    bitmap = first;
    EXPECT_EQ(Pixels(Holder::Bitmap)[Width + 1], Original(1, 1));
    EXPECT_EQ(Pixels(Holder::Uploaded)[Width + 1], Original(1, 1));
}

TEST_F(SharedPixelsTest, WritingOneHolderLeavesTheOthersPixelsUnchanged)
{
    const D3D11_BOX whole{0, 0, 0, Width, Height, 1};
    const struct {
        const char* name;
        Holder written;
        D3D11_BOX box;  // where it writes `Written`
        std::function<void(SharedPixelsTest&)> write;
    } cases[] = {
        {"upload", Holder::Uploaded, whole,
         [](SharedPixelsTest& t) {
             const std::vector<uint8_t> rows = t.WrittenRows();
             t.context->UpdateSubresource(t.uploaded.Get(), 0, nullptr, rows.data(), Width * 4, 0);
         }},
        {"upload of a box", Holder::Uploaded, {1, 2, 0, 4, 66, 1},
         [](SharedPixelsTest& t) {
             const std::vector<uint8_t> rows = t.WrittenRows();
             const D3D11_BOX box{1, 2, 0, 4, 66, 1};
             t.context->UpdateSubresource(t.uploaded.Get(), 0, &box, rows.data(), Width * 4, 0);
         }},
        {"copy", Holder::Uploaded, whole,
         [](SharedPixelsTest& t) {
             const std::vector<uint8_t> rows = t.WrittenRows();
             const D3D11_TEXTURE2D_DESC desc = Desc(D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0);
             const D3D11_SUBRESOURCE_DATA data{rows.data(), Width * 4, 0};
             gpu::ComPtr<ID3D11Texture2D> source;
             ASSERT_EQ(t.device->CreateTexture2D(&desc, &data, &source), S_OK);
             t.context->CopyResource(t.uploaded.Get(), source.Get());
         }},
        {"map for writing", Holder::Copy, {0, 0, 0, 1, 1, 1},
         [](SharedPixelsTest& t) {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             ASSERT_EQ(t.context->Map(t.copy.Get(), 0, D3D11_MAP_READ_WRITE, 0, &mapped), S_OK);
             std::memcpy(mapped.pData, Written.data(), 4);
             t.context->Unmap(t.copy.Get(), 0);
         }},
        {"map of the surface", Holder::Uploaded, {0, 0, 0, 1, 1, 1},
         [](SharedPixelsTest& t) {
             gpu::ComPtr<IDXGISurface> surface;
             ASSERT_EQ(t.uploaded->QueryInterface(IID_PPV_ARGS(&surface)), S_OK);
             DXGI_MAPPED_RECT mapped{};
             ASSERT_EQ(surface->Map(&mapped, DXGI_MAP_READ | DXGI_MAP_WRITE), S_OK);
             std::memcpy(mapped.pBits, Written.data(), 4);
             surface->Unmap();
         }},
        {"render", Holder::Uploaded, whole, [](SharedPixelsTest& t) { t.Render(); }},
        {"clear", Holder::Uploaded, whole,
         [](SharedPixelsTest& t) {
             gpu::ComPtr<ID3D11RenderTargetView> view;
             ASSERT_EQ(t.device->CreateRenderTargetView(t.uploaded.Get(), nullptr, &view), S_OK);
             const float colour[4] = {9 / 255.0f, 8 / 255.0f, 7 / 255.0f, 6 / 255.0f};
             t.context->ClearRenderTargetView(view.Get(), colour);
         }},
        {"bitmap lock for writing", Holder::Bitmap, whole,
         [](SharedPixelsTest& t) { t.WriteBitmap([](UINT, UINT) { return Written; }); }},
    };
    for (const bool grey : {false, true}) {
        greyOriginal = grey;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (grey ? ", grey pixels" : ", colours"));
            MakeHolders();
            c.write(*this);
            for (const Holder holder : {Holder::Bitmap, Holder::Uploaded, Holder::Copy}) {
                std::vector<Pixel> expected;
                for (UINT y = 0; y < Height; ++y)
                    for (UINT x = 0; x < Width; ++x) {
                        const bool written = holder == c.written && x >= c.box.left && x < c.box.right &&
                                             y >= c.box.top && y < c.box.bottom;
                        expected.push_back(written ? Written : Original(x, y));
                    }
                EXPECT_EQ(Pixels(holder), expected) << "holder " << int(holder);
            }
        }
    }
    greyOriginal = false;
}

} // namespace

namespace {

// Pixels just written whole, settled and read once, as a bitmap's are: afterwards grey ones
// are kept one byte each.
void SettleAndRead(gpu::SharedPixels& bitmap)
{
    bitmap.Settle(true);
    bitmap.Pin();
    bitmap.Unpin();
}

// A mask the application holds (a fixed buffer, listed once written) becomes the grey plane of
// a bitmap written with its pixels, and stays valid for the bitmap after the application lets
// the mask go; a write to the bitmap leaves the mask as it was.
TEST(SharedGreyPlaneTest, AListedMaskIsTheGreyPlaneOfABitmapWithItsPixels)
{
    constexpr std::size_t Pixels = 3000;
    gpu::SharedPixels mask = gpu::SharedPixels::AllocateFixed(Pixels);
    ASSERT_TRUE(mask);
    for (std::size_t i = 0; i < Pixels; ++i)
        mask.FixedBytes()[i] = uint8_t(i * 7);
    mask.ListWritten();

    gpu::SharedPixels bitmap = gpu::SharedPixels::Allocate(Pixels * 4, false);
    uint8_t* const bytes = bitmap.Write();
    for (std::size_t i = 0; i < Pixels; ++i) {
        const uint8_t v = uint8_t(i * 7);
        const Pixel grey{v, v, v, 255};
        std::memcpy(bytes + i * 4, grey.data(), 4);
    }
    SettleAndRead(bitmap);
    const uint8_t* const maskBytes = mask.FixedBytes();
    EXPECT_EQ(bitmap.Grey(), maskBytes);

    mask = {};
    EXPECT_EQ(bitmap.Read()[5 * 4 + 1], 35);
    uint8_t* const written = bitmap.Write();
    ASSERT_NE(written, nullptr);
    written[0] = 99;
    EXPECT_EQ(bitmap.Grey(), nullptr);
}

// A surface painted again and again (the strokes' mask) goes back to one byte a pixel after
// every painting, not only after the first.
TEST(SharedGreyPlaneTest, ABitmapWrittenAgainWithGreyPixelsIsKeptGreyAgain)
{
    constexpr std::size_t Pixels = 256;
    gpu::SharedPixels bitmap = gpu::SharedPixels::Allocate(Pixels * 4, false);
    for (const uint8_t v : {uint8_t(0), uint8_t(200)}) {
        uint8_t* const bytes = bitmap.Write();
        ASSERT_NE(bytes, nullptr);
        for (std::size_t i = 0; i < Pixels; ++i)
            std::memcpy(bytes + i * 4, Pixel{v, v, v, 255}.data(), 4);
        SettleAndRead(bitmap);
        ASSERT_NE(bitmap.Grey(), nullptr) << "painted with " << int(v);
        EXPECT_EQ(bitmap.Grey()[Pixels - 1], v);
    }
}

TEST(SharedGreyPlaneTest, AMaskNotListedIsNotShared)
{
    // Only a listed mask is taken: one the application may still write is not.
    constexpr std::size_t Pixels = 64;
    gpu::SharedPixels mask = gpu::SharedPixels::AllocateFixed(Pixels);
    std::memset(mask.FixedBytes(), 0, Pixels);
    gpu::SharedPixels bitmap = gpu::SharedPixels::Allocate(Pixels * 4, false);
    uint8_t* const bytes = bitmap.Write();
    for (std::size_t i = 0; i < Pixels; ++i)
        std::memcpy(bytes + i * 4, Pixel{0, 0, 0, 255}.data(), 4);
    SettleAndRead(bitmap);
    ASSERT_NE(bitmap.Grey(), nullptr);
    EXPECT_NE(bitmap.Grey(), mask.FixedBytes());
}

} // namespace

namespace {

struct GreyScanCase {
    const char* name;
    friend void PrintTo(const GreyScanCase& c, std::ostream* os) { *os << c.name; }
    std::size_t pixels;
    std::size_t odd;   // the one pixel that is not grey; `pixels` for none
    Pixel oddPixel;
};

class GreyScanTest : public ::testing::TestWithParam<GreyScanCase> {};

// Pixels are kept one byte each only when every one is grey, wherever the odd one lies: in a
// run of sixteen the scan takes at once, in the tail after the last such run, or in a part
// another thread scans.
TEST_P(GreyScanTest, OnlyAllGreyPixelsAreKeptAsOnePlane)
{
    const GreyScanCase& c = GetParam();
    gpu::SharedPixels bitmap = gpu::SharedPixels::Allocate(c.pixels * 4, false);
    uint8_t* const bytes = bitmap.Write();
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < c.pixels; ++i) {
        const uint8_t v = uint8_t(i * 13);
        const Pixel pixel = i == c.odd ? c.oddPixel : Pixel{v, v, v, 255};
        std::memcpy(bytes + i * 4, pixel.data(), 4);
    }
    SettleAndRead(bitmap);

    const bool allGrey = c.odd == c.pixels;
    ASSERT_EQ(bitmap.Grey() != nullptr, allGrey);
    const uint8_t* const read = bitmap.Read();
    for (std::size_t i = 0; i < c.pixels; ++i) {
        const uint8_t v = uint8_t(i * 13);
        const Pixel expected = i == c.odd ? c.oddPixel : Pixel{v, v, v, 255};
        ASSERT_EQ(std::memcmp(read + i * 4, expected.data(), 4), 0) << "pixel " << i;
        if (allGrey) {
            ASSERT_EQ(bitmap.Grey()[i], v) << "pixel " << i;
        }
    }
}

constexpr std::size_t Small = 1000 + 7;          // runs of sixteen and a tail of seven
constexpr std::size_t SpreadOverThreads = 1100000; // parts on several threads

INSTANTIATE_TEST_SUITE_P(
    Places, GreyScanTest,
    ::testing::Values(GreyScanCase{"AllGrey", Small, Small, {}},
                      GreyScanCase{"AllGreyOnSeveralThreads", SpreadOverThreads, SpreadOverThreads, {}},
                      GreyScanCase{"FirstPixelColoured", Small, 0, {10, 11, 10, 255}},
                      GreyScanCase{"BlueOffInARun", Small, 37, {50, 50, 51, 255}},
                      GreyScanCase{"TranslucentInARun", Small, 500, {7, 7, 7, 254}},
                      GreyScanCase{"ColouredInTheTail", Small, Small - 1, {0, 1, 0, 255}},
                      GreyScanCase{"ColouredInALaterPart", SpreadOverThreads, SpreadOverThreads - 40, {9, 9, 8, 255}}),
    [](const ::testing::TestParamInfo<GreyScanCase>& info) { return std::string(info.param.name); });

} // namespace
