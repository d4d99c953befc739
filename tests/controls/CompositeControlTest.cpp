#include "tests/controls/BlendControlHarness.h"
#include "graphics/Global.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

namespace {

// B, G, R of the two test images; the frame reads them back as R, G, B.
const cv::Scalar PrimaryBgr(40, 80, 120);
const cv::Scalar SecondaryBgr(200, 160, 0);

// A hard-edged square peephole, white in black.
cv::Mat SquarePeephole(int width, int height)
{
    cv::Mat mask(height, width, CV_8UC1, cv::Scalar::all(0));
    cv::rectangle(mask, cv::Rect(width / 4, height / 4, width / 2, height / 2), cv::Scalar::all(255), cv::FILLED);
    return mask;
}

cv::Mat Blurred(const cv::Mat& mask, int box)
{
    cv::Mat blurred;
    cv::blur(mask, blurred, cv::Size(box, box));
    return blurred;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// ---- The blend ------------------------------------------------------------------------------

struct BlendCase {
    const char* name;
    friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }
    int maskValue;
    float fade;
    int red, green, blue; // expected on screen
};

class CompositeBlend : public testing::TestWithParam<BlendCase> {};

TEST_P(CompositeBlend, MixesPrimaryAndSecondaryByMaskTimesFade)
{
    const BlendCase& c = GetParam();
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->SetSourceImages(cv::Mat(30, 40, CV_8UC3, PrimaryBgr), cv::Mat(30, 40, CV_8UC3, SecondaryBgr),
                             UniformMask(40, 30, c.maskValue));
    control->SetFade(c.fade);

    const QColor shown = FramePixel(*control, 20, 15);
    constexpr int Tolerance = 1; // one 8-bit rounding step
    EXPECT_NEAR(shown.red(), c.red, Tolerance);
    EXPECT_NEAR(shown.green(), c.green, Tolerance);
    EXPECT_NEAR(shown.blue(), c.blue, Tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositeBlend,
                         testing::Values(BlendCase{"BlackMaskShowsPrimary", 0, 1.0f, 120, 80, 40},
                                         BlendCase{"WhiteMaskShowsSecondary", 255, 1.0f, 0, 160, 200},
                                         BlendCase{"WhiteMaskAtHalfFadeAverages", 255, 0.5f, 60, 120, 120},
                                         BlendCase{"BlackMaskIgnoresFade", 0, 0.5f, 120, 80, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompositeControl, SourceImagesShowAtFullFadeFittedAndCentred)
{
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->SetSourceImages(cv::Mat(30, 40, CV_8UC3, PrimaryBgr), cv::Mat(30, 40, CV_8UC3, SecondaryBgr),
                             UniformMask(40, 30, 255));
    EXPECT_FLOAT_EQ(control->GetFade(), 1.0f);
    EXPECT_DOUBLE_EQ(control->GetZoom(), 1.0);
    EXPECT_FLOAT_EQ(control->GetPanX(), 19.5f);
    EXPECT_FLOAT_EQ(control->GetPanY(), 14.5f);
}

TEST(CompositeControl, AFailedImageLoadLeavesTheControlEmpty)
{
    FaultScope faults;
    LogCapture log;
    auto control = MakeControl<CompositeProbe>(40, 30);
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY);
    control->SetSourceImages(Uniform(40, 30, 1, 2, 3), Uniform(40, 30, 4, 5, 6), UniformMask(40, 30, 0));
    EXPECT_FALSE(control->primaryImage.IsComplete());
    EXPECT_FALSE(control->secondaryImage.IsComplete());
    EXPECT_FALSE(control->maskImage.IsComplete());
    EXPECT_EQ(FramePixel(*control, 20, 15), QColor(195, 202, 217)); // the background alone
}

// ---- Result blur ------------------------------------------------------------------------------

struct BoxCase {
    const char* name;
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
    int slider;
    int box;
};

class CompositeBlurBox : public testing::TestWithParam<BoxCase> {};

// A 1000 x 800 mask: the largest box is 200, and the slider picks a part of it, odd or even.
TEST_P(CompositeBlurBox, SliderPicksAPartOfAFifthOfTheLargerSide)
{
    const BoxCase& c = GetParam();
    const cv::Mat peephole = SquarePeephole(1000, 800);
    auto control = MakeControl<CompositeProbe>(100, 80);
    control->ComposeResult(Uniform(1000, 800, 0, 0, 0), Uniform(1000, 800, 255, 255, 255), peephole, 50);
    ASSERT_EQ(control->GetMaxBlurSize(), 200);

    control->SetBlurSize(c.slider);

    EXPECT_TRUE(SamePixels(control->GetDisplayedMask(), Blurred(peephole, c.box)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositeBlurBox,
                         testing::Values(BoxCase{"HalfGivesAnEvenHundred", 50, 100}, BoxCase{"OneGivesTwo", 1, 2},
                                         BoxCase{"FullGivesTwoHundred", 100, 200},
                                         BoxCase{"ZeroKeepsTheEdgeHard", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompositeControl, ShowResultBlursWithTheBoxOfItsSliderPosition)
{
    const cv::Mat peephole = SquarePeephole(1000, 800);
    auto control = MakeControl<CompositeProbe>(100, 80);
    control->ComposeResult(Uniform(1000, 800, 0, 0, 0), Uniform(1000, 800, 255, 255, 255), peephole, 50);
    EXPECT_TRUE(SamePixels(control->GetDisplayedMask(), Blurred(peephole, 100)));
    EXPECT_TRUE(SamePixels(control->sourceMask, peephole));
    EXPECT_FLOAT_EQ(control->GetFade(), 1.0f);
}

TEST(CompositeControl, ShowResultThroughItsOwnBlurredMaskBlursACopyOfIt)
{
    // The peephole shares its pixels with the blur target: the target must not be written
    // while it is still read as the source.
    const cv::Mat peephole = SquarePeephole(1000, 800);
    auto control = MakeControl<CompositeProbe>(100, 80);
    control->ComposeResult(Uniform(1000, 800, 0, 0, 0), Uniform(1000, 800, 255, 255, 255), peephole, 50);
    const cv::Mat onceBlurred = control->GetDisplayedMask().clone();

    control->ComposeResult(Uniform(1000, 800, 0, 0, 0), Uniform(1000, 800, 255, 255, 255),
                           control->GetDisplayedMask(), 50);

    EXPECT_TRUE(SamePixels(control->sourceMask, onceBlurred));
    EXPECT_TRUE(SamePixels(control->GetDisplayedMask(), Blurred(onceBlurred, 100)));
}

struct SmallMaskCase {
    const char* name;
    friend void PrintTo(const SmallMaskCase& c, std::ostream* os) { *os << c.name; }
    int width;
    int height;
    int slider;
};

class CompositeSmallMask : public testing::TestWithParam<SmallMaskCase> {};

TEST_P(CompositeSmallMask, BelowTenPixelsTheBoxIsAlwaysOne)
{
    const SmallMaskCase& c = GetParam();
    const cv::Mat peephole = SquarePeephole(c.width, c.height);
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->ComposeResult(Uniform(c.width, c.height, 0, 0, 0), Uniform(c.width, c.height, 255, 255, 255), peephole,
                           50);
    control->SetBlurSize(c.slider);
    EXPECT_TRUE(SamePixels(control->GetDisplayedMask(), peephole));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositeSmallMask,
                         testing::Values(SmallMaskCase{"NineWideAtFull", 9, 7, 100},
                                         SmallMaskCase{"NineWideAtHalf", 9, 7, 50},
                                         SmallMaskCase{"FourWideAtFull", 4, 3, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompositeControl, ABlurStepReplacesOnlyTheMask)
{
    const cv::Mat peephole = SquarePeephole(200, 160);
    auto control = MakeControl<CompositeProbe>(100, 80);
    control->ComposeResult(Uniform(200, 160, 0, 0, 0), Uniform(200, 160, 255, 255, 255), peephole, 50);
    control->SetZoom(2.0, true);
    // Client centre: image pixel (55, 79), 5 pixels inside the square's left edge, where the
    // 20-pixel box (a fifth of 200, halved) softens it.
    control->SetPanOffsetFade(55.0f, 80.0f);
    ID3D11Texture2D* const primaryTexture = control->primaryImage.texture.Get();
    ID3D11Texture2D* const secondaryTexture = control->secondaryImage.texture.Get();
    ASSERT_GT(FramePixel(*control, 50, 40).red(), 5);
    ASSERT_LT(FramePixel(*control, 50, 40).red(), 250);

    control->SetBlurSize(0);

    EXPECT_EQ(FramePixel(*control, 50, 40).red(), 255);
    EXPECT_TRUE(SamePixels(control->GetDisplayedMask(), peephole));
    EXPECT_EQ(control->primaryImage.texture.Get(), primaryTexture);
    EXPECT_EQ(control->secondaryImage.texture.Get(), secondaryTexture);
    EXPECT_DOUBLE_EQ(control->GetZoom(), 2.0);
    EXPECT_FLOAT_EQ(control->GetPanX(), 55.0f);
    EXPECT_FLOAT_EQ(control->GetPanY(), 80.0f);
}

TEST(CompositeControl, BlurBeforeAnyResultChangesNothing)
{
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->SetBlurSize(30);
    EXPECT_TRUE(control->GetDisplayedMask().empty());
    EXPECT_FALSE(control->maskImage.IsComplete());

    // A blend given its mask directly has no peephole to blur again.
    const cv::Mat mask = UniformMask(40, 30, 255);
    control->SetSourceImages(Uniform(40, 30, 0, 0, 0), Uniform(40, 30, 9, 9, 9), mask);
    control->SetBlurSize(30);
    EXPECT_EQ(control->GetDisplayedMask().data, mask.data);
}

TEST(CompositeControl, AFailedMaskUploadOnABlurStepEmptiesTheControl)
{
    FaultScope faults;
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->ComposeResult(Uniform(40, 30, 0, 0, 0), Uniform(40, 30, 255, 255, 255), SquarePeephole(40, 30), 50);
    LogCapture log;
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY);

    control->SetBlurSize(80);

    EXPECT_FALSE(control->primaryImage.IsComplete());
    EXPECT_FALSE(control->secondaryImage.IsComplete());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front(), "CImageViewBase::LoadImageData() - call to CreateTexture2D() failed - (0x8007000E) : " +
                                       CGlobal::FormatErrorText(E_OUTOFMEMORY));
}

} // namespace
