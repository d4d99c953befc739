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

// ---- The result ------------------------------------------------------------------------------

TEST(CompositeControl, AResultShowsAsItIsFittedAndCentred)
{
    auto control = MakeControl<CompositeProbe>(40, 30);
    cv::Mat result = Uniform(80, 60, 40, 80, 120);
    result(cv::Rect(40, 0, 40, 60)).setTo(cv::Scalar(200, 160, 0));
    control->ShowResult(result);
    EXPECT_TRUE(control->HasImage());
    EXPECT_EQ(control->GetResultImage().data, result.data);
    EXPECT_DOUBLE_EQ(control->GetZoom(), 0.5);
    EXPECT_EQ(FramePixel(*control, 5, 15), QColor(120, 80, 40));
    EXPECT_EQ(FramePixel(*control, 35, 15), QColor(0, 160, 200));
}

TEST(CompositeControl, ANewResultReplacesTheShownOneWhereTheUserLooks)
{
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->ShowResult(Uniform(200, 160, 0, 0, 0));
    control->SetZoom(2.0, true);
    control->SetPanOffsetFade(55.0f, 80.0f);

    control->ReplaceResult(Uniform(200, 160, 9, 99, 199));

    EXPECT_EQ(FramePixel(*control, 20, 15), QColor(199, 99, 9));
    EXPECT_DOUBLE_EQ(control->GetZoom(), 2.0);
    EXPECT_FLOAT_EQ(control->GetPanX(), 55.0f);
    EXPECT_FLOAT_EQ(control->GetPanY(), 80.0f);
}

TEST(CompositeControl, AResultReplacesNothingBeforeOneIsShown)
{
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->ReplaceResult(Uniform(40, 30, 1, 2, 3));
    EXPECT_FALSE(control->HasImage());

    // A blend of two images is no result to replace.
    control->SetSourceImages(Uniform(40, 30, 0, 0, 0), Uniform(40, 30, 9, 9, 9), UniformMask(40, 30, 255));
    control->ReplaceResult(Uniform(40, 30, 1, 2, 3));
    EXPECT_TRUE(control->GetResultImage().empty());
    EXPECT_EQ(FramePixel(*control, 20, 15), QColor(9, 9, 9));
}

TEST(CompositeControl, AFailedResultUploadEmptiesTheControl)
{
    FaultScope faults;
    auto control = MakeControl<CompositeProbe>(40, 30);
    control->ShowResult(Uniform(40, 30, 0, 0, 0));
    LogCapture log;
    gpu::InjectFault("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY);

    control->ReplaceResult(Uniform(40, 30, 255, 255, 255));

    EXPECT_FALSE(control->HasImage());
    EXPECT_TRUE(control->GetResultImage().empty());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front(), "CImageViewBase::LoadImageData() - call to CreateTexture2D() failed - (0x8007000E) : " +
                                       CGlobal::FormatErrorText(E_OUTOFMEMORY));
}

} // namespace
