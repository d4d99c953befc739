// Creation, upload, copy, read-back and failure reporting of the software 3-D device.

#include "SoftwareDeviceFixture.h"

#include "platform/gpu/d3d/ShaderProgram.h"

#include <string>

namespace {

// Highest first, because the order is the order of preference; 11_1 leads so that the test can see
// a level being passed over.
constexpr D3D_FEATURE_LEVEL RequestedLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                 D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};

// One mip level, one array slice and one sample per pixel, so the cases differ just in size,
// usage, binding and CPU access.
D3D11_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D11_USAGE usage, UINT bind, UINT cpu)
{
    return {width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, usage, bind, cpu, 0};
}

class SoftwareDeviceTest : public SoftwareDeviceFixture {};

TEST_F(SoftwareDeviceTest, GrantsTheFirstSupportedLevelUnlessATestForcesOne)
{
    D3D_FEATURE_LEVEL granted{};
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, RequestedLevels, 4,
                                D3D11_SDK_VERSION, &device, &granted, &context),
              S_OK);
    EXPECT_EQ(granted, D3D_FEATURE_LEVEL_11_0);
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);

    // 10_1 is third in the requested list and 9_3 isn't in it at all, so a forced level replaces
    // the choice from the list instead of narrowing it.
    for (const D3D_FEATURE_LEVEL forced : {D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_9_3}) {
        gpu::ForceGrantedFeatureLevel(forced);
        gpu::ComPtr<ID3D11Device> other;
        // The context is optional: the call must succeed with null in its place.
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, RequestedLevels, 4,
                                    D3D11_SDK_VERSION, &other, &granted, nullptr),
                  S_OK);
        EXPECT_EQ(granted, forced);
    }
}

TEST_F(SoftwareDeviceTest, InjectedFailuresReturnTheirCodeAndMakeNothing)
{
    gpu::InjectFault("D3D11CreateDevice", DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                &device, nullptr, &context),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_FALSE(device);
    EXPECT_FALSE(context);

    // The failed call used up the fault, so the same entry point now succeeds.
    MakeDevice();
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY);
    const auto desc = TextureDesc(4, 4, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0);
    gpu::ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), E_OUTOFMEMORY);
    EXPECT_FALSE(texture);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK) << "a fault is taken once";

    // Skipped calls work, then the counted calls fail, then the operation works again.
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY, 2, 1);
    // The arguments 2, 1 ask for two failures after one skipped call: call 1 succeeds, calls 2 and
    // 3 fail, call 4 succeeds.
    const HRESULT expected[] = {S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY, S_OK};
    for (const HRESULT result : expected) {
        // A fresh pointer on each pass, so that an object from an earlier call can't be taken for
        // one made by this call.
        gpu::ComPtr<ID3D11Texture2D> next;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &next), result);
        EXPECT_EQ(bool(next), SUCCEEDED(result));
    }

    gpu::InjectFault("ID3D11Device::QueryInterface", E_NOINTERFACE);
    gpu::ComPtr<IDXGIDevice> dxgiDevice;
    EXPECT_EQ(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice)), E_NOINTERFACE);
    EXPECT_FALSE(dxgiDevice);

    // A success code makes the call succeed without an object.
    gpu::InjectFault("ID3D11Device::CreateTexture2D", S_FALSE);
    // The caller sees S_OK, not the injected S_FALSE, so only the empty pointer tells. `texture`
    // held an object from the earlier success, so this also shows that the old one doesn't stay
    // behind.
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    EXPECT_FALSE(texture);
}

TEST_F(SoftwareDeviceTest, ReachesTheFactoryThroughDxgiDeviceAndAdapter)
{
    // IDXGIDevice is a second interface of the device object; from there each GetParent climbs one
    // step, first to the adapter and then to the factory.
    MakeDevice();
    gpu::ComPtr<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice)), S_OK);
    gpu::ComPtr<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetParent(IID_PPV_ARGS(&adapter)), S_OK);
    gpu::ComPtr<IDXGIFactory> factory;
    EXPECT_EQ(adapter->GetParent(IID_PPV_ARGS(&factory)), S_OK);
    EXPECT_TRUE(factory);
}

struct InvalidTextureCase {
    // Serves as the suffix of the test's name, where GoogleTest accepts no spaces or punctuation,
    // and as the text printed for the parameter.
    std::string name;
    D3D11_TEXTURE2D_DESC desc;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failure would print the struct's raw bytes.
void PrintTo(const InvalidTextureCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class InvalidTextureTest : public SoftwareDeviceFixture, public testing::WithParamInterface<InvalidTextureCase> {};

TEST_P(InvalidTextureTest, IsRefusedWithInvalidArgument)
{
    MakeDevice();
    gpu::ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&GetParam().desc, nullptr, &texture), E_INVALIDARG);
    EXPECT_FALSE(texture);
}

// Each description breaks one rule: a size of zero, a width one above the 16384 limit of level 11,
// a staging texture with a bind flag, and an immutable texture without initial data, which could
// never be filled later.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, InvalidTextureTest,
    testing::Values(
        InvalidTextureCase{"ZeroSize", TextureDesc(0, 0, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0)},
        InvalidTextureCase{"WiderThanTheDeviceAllows",
                           TextureDesc(16385, 4, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0)},
        InvalidTextureCase{"StagingBoundAsTarget",
                           TextureDesc(4, 4, D3D11_USAGE_STAGING, D3D11_BIND_RENDER_TARGET, D3D11_CPU_ACCESS_READ)},
        InvalidTextureCase{"ImmutableWithoutData",
                           TextureDesc(4, 4, D3D11_USAGE_IMMUTABLE, D3D11_BIND_SHADER_RESOURCE, 0)}),
    [](const auto& info) { return info.param.name; });

TEST_F(SoftwareDeviceTest, UploadWithRowPitchCopyAndMappedReadBackKeepEveryByte)
{
    MakeTarget(3, 2);
    // Source rows of 3 pixels padded to 16 bytes; the padding must not arrive.
    std::vector<uint8_t> rows(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i)
            rows[y * 16 + i] = uint8_t(y * 100 + i);
    // With a pitch of 16 the second row is read from byte 16, skipping the 4 padding bytes after
    // the first 12.
    context->UpdateSubresource(target.Get(), 0, nullptr, rows.data(), 16, 32);
    const std::vector<Pixel> pixels = ReadBack();
    // Channel 3 of pixel (2, 1) must be 100 + 8 + 3 = 111, the largest value expected; a padding
    // byte (238) would therefore stand out.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(pixels[y * 3 + x][c], y * 100 + x * 4 + c);
}

TEST_F(SoftwareDeviceTest, UpdateWithABoxWritesOnlyThatRegion)
{
    MakeTarget(4, 4);
    Clear(0, 0, 0, 0);
    const uint8_t red[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    // Right and bottom are exclusive: the box covers x 1 and 2 in row 2, which are indices 2 * 4 +
    // 1 = 9 and 10. The source holds the box's pixels alone and is read from its start.
    const D3D11_BOX box{1, 2, 0, 3, 3, 1};
    context->UpdateSubresource(target.Get(), 0, &box, red, 8, 8);
    const std::vector<Pixel> pixels = ReadBack();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i][0], (i == 9 || i == 10) ? 255 : 0) << i;
}

TEST_F(SoftwareDeviceTest, ANewTextureReadsZeroWhereABoxUploadOfManyRowsDidNotReach)
{
    // Taller than one band of rows, so the upload is spread over the worker threads.
    MakeTarget(40, 300);
    // The box leaves a margin on all four sides, so pixels outside it are checked in every
    // direction.
    const D3D11_BOX box{3, 5, 0, 37, 290, 1};
    const UINT width = box.right - box.left, height = box.bottom - box.top;
    std::vector<uint8_t> rows(std::size_t(width) * 4 * height);
    // Values run from 1 to 251 and are never zero, so a written byte can't pass for an untouched
    // one. A source row is 34 * 4 = 136 bytes, no multiple of 251, so neighbouring rows differ and
    // a shifted row shows.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(1 + i % 251);
    context->UpdateSubresource(target.Get(), 0, &box, rows.data(), width * 4, UINT(rows.size()));
    const std::vector<Pixel> pixels = ReadBack();
    for (UINT y = 0; y < 300; ++y)
        for (UINT x = 0; x < 40; ++x) {
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            // Left of or above the box the unsigned subtraction wraps round; `at` is used as an
            // index only when `inside` holds.
            const std::size_t at = (std::size_t(y - box.top) * width + (x - box.left)) * 4;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(pixels[y * 40 + x][c], inside ? rows[at + c] : 0) << x << "," << y << " channel " << c;
        }
}

TEST_F(SoftwareDeviceTest, ClearConvertsFloatsToUnormWithRounding)
{
    MakeTarget(2, 2);
    Clear(0.7647059f, 0.7921569f, 0.8509804f, 1.0f);  // 195, 202, 217
    for (const Pixel& p : ReadBack())
        EXPECT_EQ(p, (Pixel{195, 202, 217, 255}));
    // Values outside 0 to 1 are clamped, and 0.5 * 255 = 127.5 rounds up to 128.
    Clear(-1.0f, 2.0f, 0.5f, 0.0f);
    EXPECT_EQ(ReadBack()[0], (Pixel{0, 255, 128, 0}));
}

TEST_F(SoftwareDeviceTest, MapRefusesResourcesTheCpuCannotReach)
{
    MakeTarget(2, 2);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // The target has default usage without CPU access, so this refusal comes from the resource
    // itself, before a fault is set.
    EXPECT_EQ(context->Map(target.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    gpu::InjectFault("ID3D11DeviceContext::Map", DXGI_ERROR_DEVICE_REMOVED);
    const auto desc = TextureDesc(2, 2, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    gpu::ComPtr<ID3D11Texture2D> staging;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
    // This staging texture is readable, so the error can come only from the fault, which is tied
    // to Map and let the creation above pass.
    EXPECT_EQ(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), DXGI_ERROR_DEVICE_REMOVED);
}

constexpr gpu::SignatureElement PositionAndTexcoord[] = {
    {"POSITION", 0, 0, gpu::SignatureType::Float32, 4},
    {"TEXCOORD", 0, 1, gpu::SignatureType::Float32, 2},
};

void UnusedVertex(const gpu::VertexInput&, const gpu::ConstantBufferBindings&, gpu::VertexOutput&) {}

// Only the input signature matters here; the vertex function is empty because nothing is drawn
// with this program.
const gpu::ShaderProgram SignatureOnlyProgram{
    gpu::ShaderProgramTag, gpu::ShaderStage::Vertex, "vs_4_0", "VS", PositionAndTexcoord, {}, {}, UnusedVertex,
    nullptr};

TEST_F(SoftwareDeviceTest, InputLayoutMustGiveEveryInputOfTheProgram)
{
    MakeDevice();
    // TEXCOORD starts at byte 12, after the three 4-byte floats of POSITION. The program declares
    // four components for POSITION and the layout gives three, which is still accepted.
    const D3D11_INPUT_ELEMENT_DESC both[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    gpu::ComPtr<ID3D11InputLayout> layout;
    EXPECT_EQ(device->CreateInputLayout(both, 2, &SignatureOnlyProgram, sizeof(SignatureOnlyProgram), &layout), S_OK);
    // A count of 1 passes POSITION alone, leaving the program's TEXCOORD without a source.
    EXPECT_EQ(device->CreateInputLayout(both, 1, &SignatureOnlyProgram, sizeof(SignatureOnlyProgram), &layout),
              E_INVALIDARG);
    // Bytes that aren't a shader program must be refused even though the element list is the one
    // accepted above.
    const int notAProgram = 0;
    EXPECT_EQ(device->CreateInputLayout(both, 2, &notAProgram, sizeof(notAProgram), &layout), E_INVALIDARG);
    gpu::ComPtr<ID3D11PixelShader> pixelShader;
    EXPECT_EQ(device->CreatePixelShader(&SignatureOnlyProgram, sizeof(SignatureOnlyProgram), nullptr, &pixelShader),
              E_INVALIDARG)
        << "a vertex program is no pixel program";
}

} // namespace
