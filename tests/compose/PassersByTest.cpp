// Passers-by removed with a known truth: the people of the first frame are painted over with a
// margin, and the result inside them is compared with the clean plate.

#include "compose/Compose.h"
#include "tests/compose/WalkingScene.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ostream>
#include <string>

namespace compose {
namespace {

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

// The colour step across the painted edge against the truth's: for each painted region, the
// colour just inside (3 pixels) minus that just outside, less the same in the plate, in ΔE;
// the mean over the regions, each weighed by its edge. Per region, so that a step up at one
// person cannot cancel a step down at another; only where nothing of either frame's own is,
// so that a rim or a shadow is not taken for a step.
double EdgeStep(const cv::Mat& resultLab, const cv::Mat& plateLab, const cv::Mat& peephole, const cv::Mat& still)
{
    cv::Mat inner, outer, labels;
    cv::erode(peephole, inner, Disc(7));
    cv::dilate(peephole, outer, Disc(7));
    const cv::Mat inside = peephole & ~inner & still;
    const cv::Mat outside = outer & ~peephole & still;
    const int regions = cv::connectedComponents(outer, labels, 8);
    double steps = 0.0, weights = 0.0;
    for (int label = 1; label < regions; ++label) {
        const cv::Mat region = labels == label;
        const cv::Mat in = region & inside;
        const cv::Mat out = region & outside;
        const double weight = std::min(cv::countNonZero(in), cv::countNonZero(out));
        if (weight < 20.0) // too few pixels to tell a step from the frames' noise
            continue;
        steps += weight
            * cv::norm(MeanLabError(resultLab, plateLab, in) - MeanLabError(resultLab, plateLab, out));
        weights += weight;
    }
    EXPECT_GT(weights, 0.0);
    return steps / weights;
}

struct Quality {
    double ghosts;     // share of the removed people's pixels that still differ from the plate
    double meanError;  // levels, inside the removed people
    double edgeStep;   // ΔE, EdgeStep
    double deepError;  // ΔE of the mean error deep inside the peephole
};

std::ostream& operator<<(std::ostream& os, const Quality& q)
{
    return os << "ghosts " << 100.0 * q.ghosts << " %, mean error " << q.meanError << ", edge step "
              << q.edgeStep << ", deep " << q.deepError;
}

Quality Measure(const WalkingScene& scene, const ResultRecipe& recipe)
{
    // The people of the first frame, painted over with a margin; where the second frame has
    // anything of its own the result shows it, so that is no measure of the removal.
    cv::Mat peephole;
    cv::dilate(scene.primaryPeople, peephole, Disc(15));
    peephole &= scene.validity != 0;
    cv::Mat laterNear;
    cv::dilate(scene.laterOwn, laterNear, Disc(17));
    const cv::Mat removed = scene.primaryPeople & ~laterNear;
    const ComposedResult result = ComposeResult({scene.primary, scene.secondary, scene.validity, peephole}, recipe);

    Quality quality;
    quality.ghosts = double(cv::countNonZero(MovedAgainst(result.image, scene.plate) & removed))
        / cv::countNonZero(removed);
    cv::Mat difference;
    cv::absdiff(result.image, scene.plate, difference);
    const cv::Scalar mean = cv::mean(difference, removed);
    quality.meanError = (mean[0] + mean[1] + mean[2]) / 3.0;

    const cv::Mat resultLab = Lab(result.image);
    const cv::Mat plateLab = Lab(scene.plate);
    quality.edgeStep = EdgeStep(resultLab, plateLab, peephole, scene.still);
    cv::Mat deep;
    cv::erode(peephole, deep, Disc(9));
    quality.deepError = cv::norm(MeanLabError(resultLab, plateLab, deep & ~laterNear));
    return quality;
}

ResultRecipe Explicit(BlendMode mode, bool seam = false)
{
    ResultRecipe recipe = NewProjectRecipe();
    recipe.mode = mode;
    recipe.seam = seam;
    recipe.blurPercent = 0; // Feather: the hard cut; a wide blur lets the people through
    return recipe;
}

// The second frame itself differs from the plate by some 3 levels inside the removed people
// (the video's noise and JPEG against a median) and Merge's warp softens it: a hard cut
// measures 3.5 here.
TEST(PassersBy, TheNewProjectsBlendRemovesThePeopleWithoutASeam)
{
    const Quality quality = Measure(WalkingScene(0.88), NewProjectRecipe());
    EXPECT_LE(quality.ghosts, 0.01) << quality;
    EXPECT_LE(quality.meanError, 4.0) << quality;
    EXPECT_LE(quality.edgeStep, 1.5) << quality;
}

TEST(PassersBy, AQuarterLessExposureLeavesNoStepWithTheNewProjectsBlend)
{
    const Quality quality = Measure(WalkingScene(0.75), NewProjectRecipe());
    EXPECT_LE(quality.edgeStep, 1.0) << quality;
    EXPECT_LE(quality.deepError, 2.5) << quality;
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
    EXPECT_LE(quality.ghosts, 0.02) << quality;
}

INSTANTIATE_TEST_SUITE_P(Modes, PassersByMode,
    testing::Values(ModeCase{"Feather", Explicit(BlendMode::Feather)},
                    ModeCase{"SoftEdge", Explicit(BlendMode::SoftEdge)},
                    ModeCase{"SoftEdgeWithSeam", Explicit(BlendMode::SoftEdge, true)},
                    ModeCase{"MultiBand", Explicit(BlendMode::MultiBand)},
                    ModeCase{"MultiBandWithSeam", Explicit(BlendMode::MultiBand, true)},
                    ModeCase{"Gradient", Explicit(BlendMode::Gradient)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace compose
