// Passers-by removed with a known truth: the people of the first frame are painted over with a
// margin, and the result inside them is compared with the clean plate.

#include "compose/Compose.h"
#include "tests/compose/WalkingScene.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

namespace compose {
namespace {

cv::Mat Disc(int diameter)
{
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(diameter, diameter));
}

cv::Mat Lab(const cv::Mat& bgr)
{
    cv::Mat scaled, lab;
    bgr.convertTo(scaled, CV_32F, 1.0 / 255.0);
    cv::cvtColor(scaled, lab, cv::COLOR_BGR2Lab);
    return lab;
}

// The mean colour difference result - plate over `region`, in Lab.
cv::Vec3d MeanLabError(const cv::Mat& resultLab, const cv::Mat& plateLab, const cv::Mat& region)
{
    const cv::Scalar result = cv::mean(resultLab, region);
    const cv::Scalar plate = cv::mean(plateLab, region);
    return {result[0] - plate[0], result[1] - plate[1], result[2] - plate[2]};
}

struct Quality {
    double ghosts;     // share of the removed people's pixels that still differ from the plate
    double meanError;  // levels, inside the removed people
    double edgeStep;   // ΔE between the errors just inside and just outside the painted edge
    double deepError;  // ΔE of the mean error deep inside the peephole
};

Quality Measure(const WalkingScene& scene, const ResultRecipe& recipe)
{
    // The people of the first frame, painted over with a margin; where the second frame has
    // people of its own the result shows them, so they are no measure of the removal.
    cv::Mat peephole;
    cv::dilate(scene.primaryPeople, peephole, Disc(15));
    peephole &= scene.validity != 0;
    cv::Mat laterNear;
    cv::dilate(scene.laterPeople, laterNear, Disc(17));
    const cv::Mat removed = scene.primaryPeople & ~laterNear;
    const ComposedResult result = ComposeResult({scene.primary, scene.secondary, scene.validity, peephole}, recipe);

    Quality quality;
    quality.ghosts = double(cv::countNonZero(MovedAgainst(result.image, scene.plate) & removed))
        / cv::countNonZero(removed);
    cv::Mat difference;
    cv::absdiff(result.image, scene.plate, difference);
    const cv::Scalar mean = cv::mean(difference, removed);
    quality.meanError = (mean[0] + mean[1] + mean[2]) / 3.0;

    cv::Mat inner, outer, deep;
    cv::erode(peephole, inner, Disc(7));
    cv::dilate(peephole, outer, Disc(7));
    const cv::Mat inside = peephole & ~inner & scene.background;
    const cv::Mat outside = outer & ~peephole & scene.background;
    cv::erode(peephole, deep, Disc(9));
    const cv::Mat resultLab = Lab(result.image);
    const cv::Mat plateLab = Lab(scene.plate);
    quality.edgeStep =
        cv::norm(MeanLabError(resultLab, plateLab, inside) - MeanLabError(resultLab, plateLab, outside));
    quality.deepError = cv::norm(MeanLabError(resultLab, plateLab, deep & ~laterNear));
    return quality;
}

ResultRecipe Explicit(BlendMode mode)
{
    ResultRecipe recipe = NewProjectRecipe();
    recipe.mode = mode;
    return recipe;
}

// The frames themselves differ from the plate by some 5 levels where nothing moved (JPEG and
// the video's noise against a median): a hard cut of the peephole measures 5.2 here.
TEST(PassersBy, TheNewProjectsBlendRemovesThePeopleWithoutASeam)
{
    const Quality quality = Measure(WalkingScene(0.88), NewProjectRecipe());
    EXPECT_LE(quality.ghosts, 0.01);
    EXPECT_LE(quality.meanError, 5.5);
    EXPECT_LE(quality.edgeStep, 1.5);
}

TEST(PassersBy, AQuarterLessExposureLeavesNoStepWithTheNewProjectsBlend)
{
    const Quality quality = Measure(WalkingScene(0.75), NewProjectRecipe());
    EXPECT_LE(quality.edgeStep, 1.0);
    EXPECT_LE(quality.deepError, 2.5);
}

struct ModeCase {
    const char* name;
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
    ResultRecipe recipe;
};

class PassersByMode : public testing::TestWithParam<ModeCase> {};

TEST_P(PassersByMode, LeavesAtMostTwoPercentOfThePeople)
{
    const Quality quality = Measure(WalkingScene(0.88), GetParam().recipe);
    EXPECT_LE(quality.ghosts, 0.02) << "mean error " << quality.meanError << ", step " << quality.edgeStep;
}

INSTANTIATE_TEST_SUITE_P(Modes, PassersByMode,
    testing::Values(ModeCase{"SoftEdge", Explicit(BlendMode::SoftEdge)},
                    ModeCase{"MultiBand", Explicit(BlendMode::MultiBand)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace compose
