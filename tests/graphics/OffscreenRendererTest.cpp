/*
 * Tests that COffscreenRenderer creates its textures and reads its target back as tightly packed
 * B, G, R bytes. The fixture starts the shared device, and tests draw or upload through its
 * context before calling GetPixelData(). Other tests make a device call fail by injecting a fault,
 * then check the validity flag, the exact log lines and that the caller's buffer is untouched.
 * LogCapture is created just before the calls whose messages count.
 */
#include "graphics/OffscreenRenderer.h"

#include "graphics/Global.h"
#include "platform/gpu/com/FaultInjection.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

const std::string TooSmall = "COffscreenRenderer::GetPixelData() - buffer too small for requested data";
const std::string NotValid = "COffscreenRenderer::GetPixelData() - attempted to call when not valid";
// The suffix LogMessage() adds for E_OUTOFMEMORY, the code the fault tests inject; the system text
// ends in its own line break.
const std::string OutOfMemory = " - (0x8007000E) : Not enough memory resources are available to complete this operation.\r\n";

class OffscreenRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGlobal::Initialise());
        // Attach takes over a reference without adding one, so the fixture's pointer accounts for
        // the reference that GetDeviceContext() returned.
        context = gpu::ComPtr<ID3D11DeviceContext>::Attach(CGlobal::GetDeviceContext());
    }
    void TearDown() override
    {
        // The context is released before Uninitialise() so that the fixture holds no device object
        // while the device is shut down.
        context.Reset();
        CGlobal::Uninitialise();
        // A fault that a test set but did not use up would otherwise strike a call in the next
        // test.
        gpu::ClearFaults();
    }

    // Puts R, G, B, A rows (`rowPitch` bytes apart) into the renderer's target.
    void FillTarget(COffscreenRenderer& renderer, const std::vector<uint8_t>& rgba, UINT rowPitch)
    {
        gpu::ComPtr<ID3D11Resource> target;
        // The renderer exposes its view; the texture behind it is needed because
        // UpdateSubresource() writes to resources.
        renderer.GetRenderTargetView()->GetResource(&target);
        context->UpdateSubresource(target.Get(), 0, nullptr, rgba.data(), rowPitch, 0);
    }

    gpu::ComPtr<ID3D11DeviceContext> context;
};

TEST_F(OffscreenRendererTest, ClearedPixelReadsBackBlueGreenRed)
{
    COffscreenRenderer renderer(2, 2);
    ASSERT_TRUE(renderer.IsValid());
    const FLOAT colour[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f};
    context->ClearRenderTargetView(renderer.GetRenderTargetView(), colour);

    std::vector<uint8_t> pixels(2 * 2 * 3);
    ASSERT_TRUE(renderer.GetPixelData(pixels.data(), pixels.size()));
    // Red 10, green 20 and blue 30 come back as 30, 20, 10, and alpha is dropped: 2 x 2 pixels
    // take 12 bytes.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{30, 20, 10, 30, 20, 10, 30, 20, 10, 30, 20, 10}));
}

TEST_F(OffscreenRendererTest, RowsComeTopFirstWithoutPadding)
{
    COffscreenRenderer renderer(3, 2);
    ASSERT_TRUE(renderer.IsValid());
    std::vector<uint8_t> rgba;
    // Every pixel gets its own values, so a swapped row or column shows. Pixel 4, the middle of
    // the lower row, is R 14, G 104, B 204.
    for (uint8_t pixel = 0; pixel < 6; ++pixel) {
        for (const int channel : {10, 100, 200})
            rgba.push_back(uint8_t(channel + pixel));
        rgba.push_back(255);
    }
    FillTarget(renderer, rgba, 3 * 4);

    // Three pixels make 9 bytes a row, not a multiple of four, so any row padding kept from the
    // texture would shift the second row.
    std::vector<uint8_t> pixels(3 * 2 * 3);
    LogCapture log;
    ASSERT_TRUE(renderer.GetPixelData(pixels.data(), pixels.size()));
    EXPECT_TRUE(log.Entries().empty());
    std::vector<uint8_t> expected;
    // The same pixels in B, G, R order without alpha: pixel 4 gives 204, 104, 14 starting at byte
    // 12.
    for (uint8_t pixel = 0; pixel < 6; ++pixel) {
        for (const int channel : {200, 100, 10})
            expected.push_back(uint8_t(channel + pixel));
    }
    EXPECT_EQ(pixels, expected);
}

TEST_F(OffscreenRendererTest, BufferMustHoldTheWholeImage)
{
    COffscreenRenderer renderer(4, 3);
    ASSERT_TRUE(renderer.IsValid());
    std::vector<uint8_t> pixels(4 * 3 * 3, 0xAB);
    LogCapture log;

    // 4 x 3 pixels need 36 bytes, so 35 are refused. A null buffer is refused with the same
    // message even when the stated size is enough.
    EXPECT_FALSE(renderer.GetPixelData(pixels.data(), pixels.size() - 1));
    EXPECT_FALSE(renderer.GetPixelData(nullptr, pixels.size()));
    EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 3 * 3, 0xAB));
    const std::vector<LogCapture::Entry> expected{{LogError, TooSmall}, {LogError, TooSmall}};
    EXPECT_EQ(log.Entries(), expected);

    log.Clear();
    // Exactly 36 bytes are enough, which puts the limit at the image size itself.
    EXPECT_TRUE(renderer.GetPixelData(pixels.data(), pixels.size()));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(OffscreenRendererTest, EmptyRendererIsNotValid)
{
    LogCapture log;
    COffscreenRenderer renderer(0, 0);
    EXPECT_FALSE(renderer.IsValid());
    // A single entry shows that construction stops at the first failed call. Only the start of the
    // line is compared, leaving the error code open.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogError);
    EXPECT_TRUE(log.Entries()[0].line.starts_with(
        "COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() failed - (0x"));
}

// One device call to fail during construction, and the log line that must result.
struct ConstructionFaultCase {
    const char* name;
    friend void PrintTo(const ConstructionFaultCase& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    std::string line;
    int skippedCalls = 0; // earlier calls of the operation that succeed
};

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class OffscreenRendererFaultTest : public OffscreenRendererTest,
                                   public testing::WithParamInterface<ConstructionFaultCase> {};

// The size test comes before the validity test.
TEST_P(OffscreenRendererFaultTest, FailedRendererRefusesToReadBack)
{
    gpu::InjectFault(GetParam().operation, E_OUTOFMEMORY, 1, GetParam().skippedCalls);
    LogCapture log;
    COffscreenRenderer renderer(4, 3);
    EXPECT_FALSE(renderer.IsValid());
    std::vector<uint8_t> pixels(4 * 3 * 3, 0xAB);
    // The renderer is invalid and the buffer too small at once; the size message is the one
    // expected, which fixes the order of the two tests.
    EXPECT_FALSE(renderer.GetPixelData(nullptr, 0));
    EXPECT_FALSE(renderer.GetPixelData(pixels.data(), pixels.size()));

    const std::vector<LogCapture::Entry> expected{
        {LogError, GetParam().line + OutOfMemory}, {LogError, TooSmall}, {LogError, NotValid}};
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 3 * 3, 0xAB));
}

// CreateTexture2D runs twice during construction, so the readable texture's case lets one call
// succeed and fails the second.
INSTANTIATE_TEST_SUITE_P(
    Steps, OffscreenRendererFaultTest,
    testing::Values(ConstructionFaultCase{"RenderTexture", "ID3D11Device::CreateTexture2D",
                                          "COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() failed"},
                    ConstructionFaultCase{"RenderTargetView", "ID3D11Device::CreateRenderTargetView",
                                          "COffscreenRenderer::COffscreenRenderer() - call to "
                                          "CreateRenderTargetView() failed"},
                    ConstructionFaultCase{"ReadableTexture", "ID3D11Device::CreateTexture2D",
                                          "COffscreenRenderer::COffscreenRenderer() - call to CreateTexture2D() "
                                          "failed (readable texture)",
                                          1}),
    [](const testing::TestParamInfo<ConstructionFaultCase>& info) { return info.param.name; });

TEST_F(OffscreenRendererTest, UnmappableCopyLeavesTheBufferAlone)
{
    COffscreenRenderer renderer(2, 2);
    ASSERT_TRUE(renderer.IsValid());
    // Set after construction, so that only the Map call made by GetPixelData() meets it.
    gpu::InjectFault("ID3D11DeviceContext::Map", E_OUTOFMEMORY);
    std::vector<uint8_t> pixels(2 * 2 * 3, 0xAB);
    LogCapture log;
    EXPECT_FALSE(renderer.GetPixelData(pixels.data(), pixels.size()));
    const std::vector<LogCapture::Entry> expected{
        {LogError, "COffscreenRenderer::GetPixelData() - unable to map to the staging texture" + OutOfMemory}};
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(pixels, std::vector<uint8_t>(2 * 2 * 3, 0xAB));
}

} // namespace
