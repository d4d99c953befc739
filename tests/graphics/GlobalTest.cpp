/*
 * Checks how CGlobal creates, hands out and releases its shared Direct3D, Direct2D and WIC
 * objects, by its log lines and by which accessors answer null. SharedObjects lists the accessors,
 * and MissingObjects calls each of them to tell which objects exist at that moment. Faults are
 * injected before Initialise: those in the device and DXGI steps must make it fail and leave
 * nothing behind, those in later steps must cost just the objects concerned. Each test has to
 * balance its own Initialise calls, because the fixture clears faults but does not uninitialise.
 */
#include "graphics/Global.h"
#include "platform/gpu/com/FaultInjection.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The log texts are compared whole, so a change of wording in CGlobal has to be repeated in these
// constants and in the case tables.
const char* const FeatureLevel11_1 = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_11_1";
const char* const FeatureLevel11_0 = "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_11_0";
const char* const InitialisationComplete = "CGlobal::Initialise() - DirectX 11 initialisation complete";
const char* const CloseCompleted = "CGlobal::Uninitialise() - DirectX 11 close has completed";
// The end of a message that reports a failure code, here that of E_OUTOFMEMORY. The fatal DXGI
// messages below are expected without such an ending.
const std::string OutOfMemory = " - (0x8007000E) : Not enough memory resources are available to complete this operation.\r\n";

// Pairs a name for failure messages with a call of the accessor. The reference returned belongs to
// the caller, who has to release it.
struct SharedObject {
    const char* name;
    std::function<IUnknown*()> newReference;
};

// The order matters: MissingObjects reports names in this order, and the tests compare its result
// with lists element by element. A new shared object needs an entry here, or no test notices when
// it is missing or left behind.
const std::vector<SharedObject>& SharedObjects()
{
    static const std::vector<SharedObject> objects{
        {"D3DDevice", [] { return CGlobal::GetD3DDevice(); }},
        {"DeviceContext", [] { return CGlobal::GetDeviceContext(); }},
        {"DXGIFactory", [] { return CGlobal::GetDXGIFactory(); }},
        {"D2DFactory", [] { return CGlobal::GetD2DFactory(); }},
        {"WICFactory", [] { return CGlobal::GetWICFactory(); }},
        {"DefaultVertexShader", [] { return CGlobal::GetDefaultVertexShader(); }},
        {"FullScreenQuadVertexShader", [] { return CGlobal::GetFullScreenQuadVertexShader(); }},
        {"SimplePixelShader", [] { return CGlobal::GetSimplePixelShader(); }},
        {"CrossfadePixelShader", [] { return CGlobal::GetCrossfadePixelShader(); }},
        {"DepthStencilState", [] { return CGlobal::GetDepthStencilState(); }},
        {"RasterizerState", [] { return CGlobal::GetRasterizerState(); }},
        {"InputLayout", [] { return CGlobal::GetInputLayout(); }},
        {"VertexBuffer", [] { return CGlobal::GetVertexBuffer(); }},
        {"IndexBuffer", [] { return CGlobal::GetIndexBuffer(); }},
        {"SamplerState", [] { return CGlobal::GetSamplerState(); }},
        {"StrokeStyle", [] { return CGlobal::GetStrokeStyle(); }},
    };
    return objects;
}

// The names of the shared objects whose accessor answers null.
std::vector<std::string> MissingObjects()
{
    std::vector<std::string> missing;
    for (const SharedObject& object : SharedObjects()) {
        // The accessor added a reference for its caller. Dropping it at once keeps the probe from
        // changing the counts or keeping an object alive after Uninitialise.
        if (IUnknown* reference = object.newReference())
            reference->Release();
        else
            missing.push_back(object.name);
    }
    return missing;
}

// What MissingObjects returns when nothing is left, so comparing the two proves that every listed
// object was released.
std::vector<std::string> AllObjects()
{
    std::vector<std::string> names;
    for (const SharedObject& object : SharedObjects())
        names.push_back(object.name);
    return names;
}

// Every test leaves the shared objects released and no fault pending.
class GlobalTest : public testing::Test {
protected:
    // Runs even when an assertion ended the test early, so a fault not yet used cannot reach the
    // next test.
    void TearDown() override { gpu::ClearFaults(); }
};

// The count of uses goes 1, 2, 1, 0, and the objects are probed after the first step and the last
// two.
TEST_F(GlobalTest, UsesAreCountedAndTheLastReleasesEverything)
{
    LogCapture log;
    ASSERT_TRUE(CGlobal::Initialise());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{FeatureLevel11_0, InitialisationComplete}));
    EXPECT_EQ(MissingObjects(), std::vector<std::string>{});
    log.Clear();

    // A further use creates nothing and logs nothing; the Uninitialise after it just takes the
    // count back to 1.
    ASSERT_TRUE(CGlobal::Initialise());
    CGlobal::Uninitialise();
    EXPECT_EQ(MissingObjects(), std::vector<std::string>{});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});

    CGlobal::Uninitialise();
    EXPECT_EQ(MissingObjects(), AllObjects());
    const std::vector<LogCapture::Entry> expected{{LogInformation, CloseCompleted}};
    EXPECT_EQ(log.Entries(), expected);
}

TEST_F(GlobalTest, AccessorsHandOutReferencesOfTheirOwn)
{
    ASSERT_TRUE(CGlobal::Initialise());
    // Attach takes over the reference the accessor added, without adding another, so the test
    // holds exactly one.
    const gpu::ComPtr<ID3D11SamplerState> sampler = gpu::ComPtr<ID3D11SamplerState>::Attach(CGlobal::GetSamplerState());
    ASSERT_TRUE(sampler);
    // AddRef returns the new count, which is the way to read it; the Release that follows undoes
    // the probe. The value therefore includes one reference more than are really held.
    const ULONG whileShared = sampler->AddRef();
    sampler->Release();

    CGlobal::Uninitialise();
    // CGlobal dropped exactly its own reference; ours keeps the sampler alive.
    EXPECT_EQ(CGlobal::GetSamplerState(), nullptr);
    // Read in the same way as before, so the probe's own reference cancels out. If CGlobal and the
    // test held one each, the first reading was 3 and this one is 2.
    EXPECT_EQ(sampler->AddRef(), whileShared - 1);
    sampler->Release();
}

struct FeatureLevelCase {
    const char* name;
    friend void PrintTo(const FeatureLevelCase& c, std::ostream* os) { *os << c.name; }
    D3D_FEATURE_LEVEL granted;
    const char* line;
};

class GlobalFeatureLevelTest : public GlobalTest, public testing::WithParamInterface<FeatureLevelCase> {};

TEST_P(GlobalFeatureLevelTest, GrantedLevelIsLogged)
{
    // Has to come before Initialise, which creates the device and logs the level it was granted.
    gpu::ForceGrantedFeatureLevel(GetParam().granted);
    LogCapture log;
    ASSERT_TRUE(CGlobal::Initialise());
    CGlobal::Uninitialise();
    // The capture spans both calls, so this is the complete log of one use: the level, the end of
    // initialisation and the close, all as information and none as an error.
    const std::vector<LogCapture::Entry> expected{{LogInformation, GetParam().line},
                                                  {LogInformation, InitialisationComplete},
                                                  {LogInformation, CloseCompleted}};
    EXPECT_EQ(log.Entries(), expected);
}

// Level 9_3 has no name of its own in the log and is reported as UNKNOWN!, yet Initialise is still
// expected to succeed with it.
INSTANTIATE_TEST_SUITE_P(
    Levels, GlobalFeatureLevelTest,
    testing::Values(
        FeatureLevelCase{"Level11_1", D3D_FEATURE_LEVEL_11_1, FeatureLevel11_1},
        FeatureLevelCase{"Level11_0", D3D_FEATURE_LEVEL_11_0, FeatureLevel11_0},
        FeatureLevelCase{"Level10_1", D3D_FEATURE_LEVEL_10_1,
                         "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_10_1"},
        FeatureLevelCase{"Level10_0", D3D_FEATURE_LEVEL_10_0,
                         "CGlobal::Initialise() - highest supported feature level is D3D_FEATURE_LEVEL_10_0"},
        FeatureLevelCase{"Level9_3", D3D_FEATURE_LEVEL_9_3,
                         "CGlobal::Initialise() - highest supported feature level is UNKNOWN!"}),
    [](const testing::TestParamInfo<FeatureLevelCase>& info) { return info.param.name; });

struct FatalCase {
    const char* name;
    friend void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    HRESULT fault;
    // Every line the failed Initialise writes, in order. The granted level comes first once the
    // device has been created.
    std::vector<std::string> lines;
};

class GlobalFatalFaultTest : public GlobalTest, public testing::WithParamInterface<FatalCase> {};

// Makes one failing attempt, then a good one with no clean-up call between them, and finally
// checks that the object count and the COM count both return to zero.
TEST_P(GlobalFatalFaultTest, LogsReturnsFalseAndTheNextCallTriesAgain)
{
    // Used up by the first Initialise: the second succeeds although the fault is not cleared in
    // between.
    gpu::InjectFault(GetParam().operation, GetParam().fault);
    LogCapture log;
    EXPECT_FALSE(CGlobal::Initialise());
    EXPECT_EQ(log.Lines(), GetParam().lines);
    // Objects made before the failing step must be gone too, such as the device when the DXGI
    // factory cannot be fetched.
    EXPECT_EQ(MissingObjects(), AllObjects());

    log.Clear();
    ASSERT_TRUE(CGlobal::Initialise());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{FeatureLevel11_0, InitialisationComplete}));
    EXPECT_EQ(MissingObjects(), std::vector<std::string>{});
    // The use just counted is the only one: a single Uninitialise releases everything.
    CGlobal::Uninitialise();
    EXPECT_EQ(MissingObjects(), AllObjects());
    // And the failed attempt's COM use is balanced by its own Uninitialise at count 0.
    log.Clear();
    // The count is already 0 here, yet the call still has an effect: it logs the close again and
    // gives back the COM use that the failed attempt left open.
    CGlobal::Uninitialise();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{CloseCompleted});
    // CoInitialize answers S_OK just when COM was not yet initialised on this thread. A use left
    // over from either attempt would make it answer S_FALSE.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // Balances the successful probe above, so the thread is left as it was found.
    CoUninitialize();
}

// The cases follow the order of the steps. A failed device creation stops before any level is
// logged, while a failed adapter gives two errors, its own and then that of the factory that
// depends on it.
INSTANTIATE_TEST_SUITE_P(
    Steps, GlobalFatalFaultTest,
    testing::Values(
        FatalCase{"Device", "D3D11CreateDevice", E_OUTOFMEMORY,
                  {"CGlobal::Initialise() - call to D3D11CreateDevice() failed" + OutOfMemory}},
        FatalCase{"DXGIDevice", "ID3D11Device::QueryInterface", E_NOINTERFACE,
                  {FeatureLevel11_0, "CGlobal::Initialise() - call to s_pD3DDevice->QueryInterface(__uuidof(IDXGIDevice), "
                                     "(void**)&pDXGIDevice) failed"}},
        FatalCase{"Adapter", "IDXGIDevice::GetParent", E_FAIL,
                  {FeatureLevel11_0,
                   "CGlobal::Initialise() - call to pDXGIDevice->GetParent(__uuidof(IDXGIAdapter), "
                   "(void**)&pDXGIAdapter) failed",
                   "CGlobal::Initialise() - failed to retrieve s_pIDXGIFactory"}},
        FatalCase{"Factory", "IDXGIAdapter::GetParent", E_FAIL,
                  {FeatureLevel11_0, "CGlobal::Initialise() - failed to retrieve s_pIDXGIFactory"}}),
    [](const testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

struct NonFatalCase {
    const char* name;
    friend void PrintTo(const NonFatalCase& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    // How many calls in a row fail once the skipped ones have passed. With 2 and nothing skipped,
    // both vertex shaders are lost.
    int failingCalls;
    // The error messages without their common ending, which the test appends to each.
    std::vector<std::string> messages;
    // Has to follow the order of SharedObjects. It can name more objects than there are messages:
    // without the Direct2D factory the stroke style is missing too, with no message of its own.
    std::vector<std::string> missing;
    // Picks a later call of the same operation: with 1 skipped and 1 failing, the default vertex
    // shader is created and the full screen quad one is not. Cases that leave it out start failing
    // at the first call.
    int skippedCalls = 0; // earlier calls of the operation that succeed
};

class GlobalNonFatalFaultTest : public GlobalTest, public testing::WithParamInterface<NonFatalCase> {};

// Unlike the fatal cases, Initialise returns true here and counts as a use, so callers have to be
// ready for a null from an accessor even after success.
TEST_P(GlobalNonFatalFaultTest, LogsWithTheCodeAndLeavesOnlyThatObjectNull)
{
    gpu::InjectFault(GetParam().operation, E_OUTOFMEMORY, GetParam().failingCalls, GetParam().skippedCalls);
    LogCapture log;
    EXPECT_TRUE(CGlobal::Initialise());

    // Builds the whole log expected: the level, one error for each message in order, then the
    // usual completion line, which appears in spite of the errors.
    std::vector<LogCapture::Entry> expected{{LogInformation, FeatureLevel11_0}};
    for (const std::string& message : GetParam().messages)
        expected.push_back({LogError, message + OutOfMemory});
    expected.push_back({LogInformation, InitialisationComplete});
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(MissingObjects(), GetParam().missing);
    // Releases the objects that were created; the fixture's TearDown does not do it.
    CGlobal::Uninitialise();
}

// Calls of one operation fail in the order Initialise makes them: the first call's
// object alone, the second alone, or the first two.
INSTANTIATE_TEST_SUITE_P(
    Steps, GlobalNonFatalFaultTest,
    testing::Values(
        NonFatalCase{"D2DFactoryAndSoTheStrokeStyle", "D2D1CreateFactory", 1,
                     {"CGlobal::Initialise() - call to D2D1CreateFactory() failed"},
                     {"D2DFactory", "StrokeStyle"}},
        NonFatalCase{"WICFactory", "CoCreateInstance", 1,
                     {"CGlobal::Initialise() - call to CoCreateInstance(CLSID_WICImagingFactory) failed"},
                     {"WICFactory"}},
        NonFatalCase{"DefaultVertexShader", "ID3D11Device::CreateVertexShader", 1,
                     {"CGlobal::Initialise() - failed to create vertex shader (default)"},
                     {"DefaultVertexShader"}},
        NonFatalCase{"FullScreenQuadVertexShader", "ID3D11Device::CreateVertexShader", 1,
                     {"CGlobal::Initialise() - failed to create vertex shader (full screen quad)"},
                     {"FullScreenQuadVertexShader"}, 1},
        NonFatalCase{"BothVertexShaders", "ID3D11Device::CreateVertexShader", 2,
                     {"CGlobal::Initialise() - failed to create vertex shader (default)",
                      "CGlobal::Initialise() - failed to create vertex shader (full screen quad)"},
                     {"DefaultVertexShader", "FullScreenQuadVertexShader"}},
        NonFatalCase{"SimplePixelShader", "ID3D11Device::CreatePixelShader", 1,
                     {"CGlobal::Initialise() - failed to create pixel shader (simple)"},
                     {"SimplePixelShader"}},
        NonFatalCase{"CrossfadePixelShader", "ID3D11Device::CreatePixelShader", 1,
                     {"CGlobal::Initialise() - failed to create pixel shader (crossfade)"},
                     {"CrossfadePixelShader"}, 1},
        NonFatalCase{"BothPixelShaders", "ID3D11Device::CreatePixelShader", 2,
                     {"CGlobal::Initialise() - failed to create pixel shader (simple)",
                      "CGlobal::Initialise() - failed to create pixel shader (crossfade)"},
                     {"SimplePixelShader", "CrossfadePixelShader"}},
        NonFatalCase{"DepthStencilState", "ID3D11Device::CreateDepthStencilState", 1,
                     {"CGlobal::Initialise() - failed to create depth/stencil state"},
                     {"DepthStencilState"}},
        NonFatalCase{"RasterizerState", "ID3D11Device::CreateRasterizerState", 1,
                     {"CGlobal::Initialise() - failed to create rasterizer state"},
                     {"RasterizerState"}},
        NonFatalCase{"InputLayout", "ID3D11Device::CreateInputLayout", 1,
                     {"CGlobal::Initialise() - failed to create input layout"},
                     {"InputLayout"}},
        NonFatalCase{"VertexBuffer", "ID3D11Device::CreateBuffer", 1,
                     {"CGlobal::Initialise() - failed to create vertex buffer (images)"},
                     {"VertexBuffer"}},
        NonFatalCase{"IndexBuffer", "ID3D11Device::CreateBuffer", 1,
                     {"CGlobal::Initialise() - failed to create index buffer"},
                     {"IndexBuffer"}, 1},
        NonFatalCase{"BothBuffers", "ID3D11Device::CreateBuffer", 2,
                     {"CGlobal::Initialise() - failed to create vertex buffer (images)",
                      "CGlobal::Initialise() - failed to create index buffer"},
                     {"VertexBuffer", "IndexBuffer"}},
        NonFatalCase{"SamplerState", "ID3D11Device::CreateSamplerState", 1,
                     {"CGlobal::Initialise() - failed to create sampler state (bi-linear)"},
                     {"SamplerState"}},
        NonFatalCase{"StrokeStyle", "ID2D1Factory::CreateStrokeStyle", 1,
                     {"CGlobal::Initialise() - failed to create stroke style"},
                     {"StrokeStyle"}}),
    [](const testing::TestParamInfo<NonFatalCase>& info) { return info.param.name; });

} // namespace
