// Local alignment on scenes with depth and an exact truth: at the peephole's edge the secondary
// lines up with the primary to a fraction of a pixel; under the peephole it shows the scene as
// well as the true motion filled smoothly would; a scene without depth is left as the
// homography aligned it; and where the flow cannot work the homography's alignment stays.

#include "alignment/Alignment.h"
#include "alignment/LocalAlignment.h"
#include "alignment/PhotoLayout.h"

#include "tests/support/LogCapture.h"
#include "tests/alignment/DepthScene.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

using namespace depth_scene;

const cv::Mat& Photo()
{
    static const cv::Mat photo = cv::imread(FOTOWELD_TEST_DATA "/chelsea-primary.jpg", cv::IMREAD_COLOR);
    return photo;
}

cv::Mat Crop(cv::Rect rect, int flipCode)
{
    cv::Mat flipped;
    cv::flip(Photo()(rect), flipped, flipCode);
    return flipped;
}

// The photo four times over, so that the wall shows its detail at about its own scale.
cv::Mat Tiled()
{
    cv::Mat mirrored;
    cv::flip(Photo(), mirrored, 1);
    cv::Mat row;
    cv::hconcat(Photo(), mirrored, row);
    cv::Mat upsideDown;
    cv::flip(row, upsideDown, 0);
    cv::Mat tiled;
    cv::vconcat(row, upsideDown, tiled);
    return tiled;
}

const cv::Size SceneSize(320, 240);

// A wall 10 units away, and with depth a panel at 6 (a plant before it) and a floor receding
// from 4 to 10; a card at 5 that only the primary sees. The secondary camera moved 0.45 units
// (4.5 % of the wall's depth) and turned a little: the wall shifts by 12 pixels against the
// panel's 20.
Scene MakeScene(bool withDepth)
{
    Scene scene;
    scene.size = SceneSize;
    scene.focal = 260.0;
    scene.secondaryCamera = {PanTilt(1.5, 0.5), {-0.45, -0.08, 0.0}};
    scene.planes.push_back({{-8.0, -6.0, 10.0}, {16.0, 0.0, 0.0}, {0.0, 12.0, 0.0}, Tiled()});
    if (withDepth) {
        scene.planes.push_back({{-2.5, -2.0, 6.0}, {2.8, 0.0, 0.0}, {0.0, 5.5, 0.0}, Crop({120, 0, 120, 160}, 1)});
        scene.planes.push_back({{-8.0, 3.0, 4.0}, {16.0, 0.0, 0.0}, {0.0, 0.0, 6.0}, Crop({0, 80, 240, 80}, 0)});
    }
    scene.planes.push_back({{0.2, -0.8, 5.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, Crop({60, 40, 60, 60}, -1), true});
    return scene;
}

// Over the card, its edge across the panel and the wall.
cv::Mat ScenePeephole()
{
    cv::Mat peephole(SceneSize, CV_8UC1, cv::Scalar::all(0));
    cv::ellipse(peephole, {196, 105}, {60, 45}, 0.0, 0.0, 360.0, cv::Scalar::all(255), cv::FILLED);
    return peephole;
}

struct Merged {
    double secondaryGain;
    Truth truth;
    HomographyAlignment photos;
    cv::Mat peephole;
};

Merged Merge(const Scene& scene, double secondaryGain)
{
    Merged merged{secondaryGain, Shoot(scene, 2.0, secondaryGain), {}, ScenePeephole()};
    std::vector<cv::Point2f> primaryPoints;
    std::vector<cv::Point2f> secondaryPoints;
    GridPairs(merged.truth, 8, primaryPoints, secondaryPoints);
    HomographyAlignment& photos = merged.photos;
    photos.secondary = merged.truth.secondary;
    EXPECT_TRUE(AlignImages(merged.truth.primary, merged.truth.secondary, primaryPoints, secondaryPoints,
                            photos.primary, photos.alignedSecondary, photos.validityMask, &photos.homography));
    return merged;
}

// Where each clean primary pixel's scene point lies in the aligned secondary, relative to it.
cv::Mat TrueDisplacement(const Merged& merged)
{
    cv::Mat inPrimary;
    cv::perspectiveTransform(merged.truth.secondaryPixels, inPrimary, merged.photos.homography);
    for (int y = 0; y < inPrimary.rows; ++y) {
        for (int x = 0; x < inPrimary.cols; ++x)
            inPrimary.at<cv::Vec2f>(y, x) -= cv::Vec2f(float(x), float(y));
    }
    return inPrimary;
}

// The pixels just inside the painted edge whose scene point the secondary sees.
std::vector<cv::Point> SeenEdge(const Merged& merged)
{
    cv::Mat inner;
    cv::erode(merged.peephole, inner, cv::Mat());
    const cv::Mat edge = (merged.peephole & ~inner) & merged.truth.seen;
    std::vector<cv::Point> pixels;
    cv::findNonZero(edge, pixels);
    return pixels;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Pixels between where the field puts each edge pixel and where its scene point truly is.
double MedianEdgeResidual(const Merged& merged, const DisplacementField* field)
{
    const cv::Mat truth = TrueDisplacement(merged);
    std::vector<double> residuals;
    for (const cv::Point& pixel : SeenEdge(merged)) {
        const cv::Point2f moved = field ? field->At(cv::Point2f(pixel)) : cv::Point2f();
        const cv::Vec2f expected = truth.at<cv::Vec2f>(pixel);
        residuals.push_back(cv::norm(moved - cv::Point2f(expected[0], expected[1])));
    }
    return Median(residuals);
}

// The membrane over the holes in `known`, by successive over-relaxation to convergence: the
// fill an ideal flow would get.
void SolveMembrane(cv::Mat& field, const cv::Mat& known)
{
    for (int sweep = 0; sweep < 20000; ++sweep) {
        float largestChange = 0.0f;
        for (int y = 0; y < field.rows; ++y) {
            for (int x = 0; x < field.cols; ++x) {
                if (known.at<uchar>(y, x) != 0)
                    continue;
                cv::Vec2f sum(0.0f, 0.0f);
                int count = 0;
                for (const cv::Point step : {cv::Point(-1, 0), cv::Point(1, 0), cv::Point(0, -1), cv::Point(0, 1)}) {
                    const cv::Point next(x + step.x, y + step.y);
                    if (next.x >= 0 && next.y >= 0 && next.x < field.cols && next.y < field.rows) {
                        sum += field.at<cv::Vec2f>(next);
                        ++count;
                    }
                }
                cv::Vec2f& value = field.at<cv::Vec2f>(y, x);
                const cv::Vec2f change = 1.9f * (sum / float(count) - value);
                value += change;
                largestChange = std::max(largestChange, float(cv::norm(change)));
            }
        }
        if (largestChange < 1e-4f)
            return;
    }
}

// The secondary warped by the homography and the true displacement, known where the
// secondary sees the clean primary's scene outside the peephole and filled elsewhere.
cv::Mat IdealAlignment(const Merged& merged)
{
    cv::Mat field = TrueDisplacement(merged);
    SolveMembrane(field, merged.truth.seen & ~merged.peephole);
    const cv::Matx33f toSecondary = cv::Matx33f(cv::Matx33d(merged.photos.homography).inv());
    cv::Mat positions(field.size(), CV_32FC2);
    for (int y = 0; y < field.rows; ++y) {
        for (int x = 0; x < field.cols; ++x) {
            const cv::Vec2f moved = cv::Vec2f(float(x), float(y)) + field.at<cv::Vec2f>(y, x);
            const cv::Vec3f there = toSecondary * cv::Vec3f(moved[0], moved[1], 1.0f);
            positions.at<cv::Vec2f>(y, x) = cv::Vec2f(there[0] / there[2], there[1] / there[2]);
        }
    }
    cv::Mat aligned;
    cv::remap(merged.truth.secondary, aligned, positions, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    return aligned;
}

// Mean level difference to the clean primary inside the peephole, the secondary's exposure
// undone.
double PeepholeError(const Merged& merged, const cv::Mat& aligned)
{
    cv::Mat exposed;
    aligned.convertTo(exposed, CV_8U, 1.0 / merged.secondaryGain);
    cv::Mat difference;
    cv::absdiff(exposed, merged.truth.clean, difference);
    const cv::Scalar mean = cv::mean(difference, merged.peephole & merged.photos.validityMask);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

struct DepthCase {
    const char* name;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
    double secondaryGain; // the secondary's exposure against the primary's
};

class AlignLocallyDepthTest : public testing::TestWithParam<DepthCase> {};

TEST_P(AlignLocallyDepthTest, LinesUpAtThePeepholesEdgeAndShowsTheSceneUnderIt)
{
    const Merged merged = Merge(MakeScene(true), GetParam().secondaryGain);
    const double homographyResidual = MedianEdgeResidual(merged, nullptr);
    ASSERT_GT(homographyResidual, 2.0) << "the scene needs depth that one homography cannot align";

    const DisplacementEstimate estimate = EstimateDisplacementField(
        merged.photos.primary, merged.photos.alignedSecondary, merged.photos.validityMask, merged.peephole);
    ASSERT_EQ(estimate.failure, DisplacementFailure::None);
    EXPECT_LE(MedianEdgeResidual(merged, &estimate.field), 0.5) << "the homography alone: " << homographyResidual;

    // The outputs start as the homography's results, as the caller holds them.
    cv::Mat aligned = merged.photos.alignedSecondary;
    cv::Mat validity = merged.photos.validityMask;
    const cv::Mat homographyAligned = aligned.clone();
    LogCapture log;
    ASSERT_EQ(AlignLocally(merged.photos, merged.peephole, aligned, validity), DisplacementFailure::None);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(cv::norm(merged.photos.alignedSecondary, homographyAligned, cv::NORM_INF), 0.0)
        << "the homography's aligned secondary is left as it was";

    const double idealError = PeepholeError(merged, IdealAlignment(merged));
    const double homographyError = PeepholeError(merged, homographyAligned);
    ASSERT_GT(homographyError, 1.5 * idealError) << "the scene needs depth that shows under the peephole";
    EXPECT_LE(PeepholeError(merged, aligned), 1.5 * idealError) << "the homography alone: " << homographyError;
}

INSTANTIATE_TEST_SUITE_P(Exposures, AlignLocallyDepthTest,
                         testing::Values(DepthCase{"SameExposure", 1.0}, DepthCase{"SecondaryBrighter", 1.15}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

// A pair that one homography aligns exactly.
struct FlatCase {
    const char* name;
    friend void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.name; }
    HomographyAlignment (*merge)();
    cv::Mat (*peephole)();
};

HomographyAlignment PlanarScene()
{
    return Merge(MakeScene(false), 1.0).photos;
}

// The photo at its own scale, seen again turned, tilted, shifted and 10 % brighter, with grain.
HomographyAlignment WarpedPhoto()
{
    HomographyAlignment photos;
    const cv::Mat primary = Photo();
    const cv::Matx33d primaryToSecondary(0.97, -0.06, 7.0, 0.05, 0.96, 4.0, 0.0002, -0.0001, 1.0);
    cv::Mat secondary;
    cv::warpPerspective(primary, secondary, cv::Mat(primaryToSecondary), primary.size(), cv::INTER_LINEAR,
                        cv::BORDER_REFLECT);
    cv::Mat grain(secondary.size(), CV_32FC3);
    cv::RNG(11).fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0.0), cv::Scalar::all(2.0));
    secondary.convertTo(secondary, CV_32FC3, 1.1);
    cv::Mat(secondary + grain).convertTo(photos.secondary, CV_8UC3);
    std::vector<cv::Point2f> primaryPoints{{10, 10}, {220, 15}, {230, 150}, {12, 140}, {120, 80}};
    std::vector<cv::Point2f> secondaryPoints;
    cv::perspectiveTransform(primaryPoints, secondaryPoints, cv::Matx33f(primaryToSecondary));
    EXPECT_TRUE(AlignImages(primary, photos.secondary, primaryPoints, secondaryPoints, photos.primary,
                            photos.alignedSecondary, photos.validityMask, &photos.homography));
    return photos;
}

class AlignLocallyFlatTest : public testing::TestWithParam<FlatCase> {};


TEST_P(AlignLocallyFlatTest, InventsNoMotion)
{
    const HomographyAlignment photos = GetParam().merge();
    const cv::Mat peephole = GetParam().peephole();
    const DisplacementEstimate estimate =
        EstimateDisplacementField(photos.primary, photos.alignedSecondary, photos.validityMask, peephole);
    ASSERT_EQ(estimate.failure, DisplacementFailure::None);
    std::vector<cv::Mat> components;
    cv::split(estimate.field.vectors, components);
    cv::Mat lengths;
    cv::magnitude(components[0], components[1], lengths);
    double longest = 0.0;
    cv::minMaxLoc(lengths, nullptr, &longest);
    EXPECT_LE(longest, 2.0) << "pixels of the longest vector";

    cv::Mat aligned;
    cv::Mat validity;
    ASSERT_EQ(AlignLocally(photos, peephole, aligned, validity), DisplacementFailure::None);
    cv::Mat difference;
    cv::absdiff(aligned, photos.alignedSecondary, difference);
    const cv::Scalar change = cv::mean(difference, photos.validityMask & validity);
    EXPECT_LE((change[0] + change[1] + change[2]) / 3.0, 0.5);
    EXPECT_LE(cv::norm(validity, photos.validityMask, cv::NORM_L1) / 255.0, 0.01 * double(validity.total()))
        << "pixels whose validity changed";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, AlignLocallyFlatTest,
    testing::Values(FlatCase{"PlanarSceneWithAMovedCardUnderThePeephole", PlanarScene, ScenePeephole},
                    // The card, in the primary only, is no motion of the scene.
                    FlatCase{"PlanarSceneWithAMovedCardAndNoPeephole", PlanarScene, [] { return cv::Mat(); }},
                    FlatCase{"WarpedPhotoWithoutPeephole", WarpedPhoto, [] { return cv::Mat(); }}),
    [](const testing::TestParamInfo<FlatCase>& info) { return info.param.name; });

// Where the flow cannot work: the homography's results stay and the log says why.
struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    HomographyAlignment (*merge)();
    cv::Mat (*peephole)();
    DisplacementFailure failure;
    const char* line;
};

HomographyAlignment DepthScene()
{
    return Merge(MakeScene(true), 1.0).photos;
}

// A secondary of noise that shares nothing with the primary, aligned as it is.
HomographyAlignment UnrelatedSecondary()
{
    HomographyAlignment photos;
    photos.secondary = cv::Mat(SceneSize, CV_8UC3);
    cv::RNG(3).fill(photos.secondary, cv::RNG::UNIFORM, cv::Scalar::all(20), cv::Scalar::all(230));
    const std::vector<cv::Point2f> corners{{0, 0}, {319, 0}, {319, 239}, {0, 239}};
    EXPECT_TRUE(AlignImages(Merge(MakeScene(true), 1.0).truth.primary, photos.secondary, corners, corners,
                            photos.primary, photos.alignedSecondary, photos.validityMask, &photos.homography));
    return photos;
}

// All but a frame 4 pixels wide.
cv::Mat NearlyEverything()
{
    cv::Mat peephole(SceneSize, CV_8UC1, cv::Scalar::all(0));
    peephole(cv::Rect(4, 4, SceneSize.width - 8, SceneSize.height - 8)).setTo(255);
    return peephole;
}

class AlignLocallyFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(AlignLocallyFailureTest, KeepsTheHomographysAlignmentAndLogsWhy)
{
    const HomographyAlignment photos = GetParam().merge();
    cv::Mat aligned = photos.alignedSecondary;
    cv::Mat validity = photos.validityMask;
    LogCapture log;
    EXPECT_EQ(AlignLocally(photos, GetParam().peephole(), aligned, validity), GetParam().failure);
    EXPECT_EQ(log.Entries(), (std::vector<LogCapture::Entry>{{LogError, GetParam().line}}));
    EXPECT_EQ(aligned.data, photos.alignedSecondary.data);
    EXPECT_EQ(validity.data, photos.validityMask.data);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, AlignLocallyFailureTest,
    testing::Values(FailureCase{"PeepholeOverNearlyEverything", DepthScene, NearlyEverything,
                                DisplacementFailure::TooLittleOverlap,
                                "AlignLocally() - too little of the photos overlaps outside the peephole - aligned by "
                                "the marker pairs alone"},
                    FailureCase{"UnrelatedSecondary", UnrelatedSecondary, ScenePeephole,
                                DisplacementFailure::FlowFailed,
                                "AlignLocally() - the optical flow finds no common scene in the photos - aligned by "
                                "the marker pairs alone"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(AlignLocallyTest, RedGreenBlueAlphaPhotosGiveTheSamePixels)
{
    const HomographyAlignment photos = DepthScene();
    HomographyAlignment rgba = photos;
    cv::cvtColor(photos.primary, rgba.primary, cv::COLOR_BGR2RGBA);
    cv::cvtColor(photos.secondary, rgba.secondary, cv::COLOR_BGR2RGBA);
    cv::cvtColor(photos.alignedSecondary, rgba.alignedSecondary, cv::COLOR_BGR2RGBA);
    cv::Mat aligned, validity, rgbaAligned, rgbaValidity;
    ASSERT_EQ(AlignLocally(photos, ScenePeephole(), aligned, validity), DisplacementFailure::None);
    ASSERT_EQ(AlignLocally(rgba, ScenePeephole(), rgbaAligned, rgbaValidity), DisplacementFailure::None);
    cv::Mat expected;
    cv::cvtColor(aligned, expected, cv::COLOR_BGR2RGBA);
    EXPECT_EQ(cv::norm(rgbaAligned, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(rgbaValidity, validity, cv::NORM_INF), 0.0);
}

struct SampleDepthCase {
    const char* name;
    friend void PrintTo(const SampleDepthCase& c, std::ostream* os) { *os << c.name; }
    int primaryDepth;
    int secondaryDepth;
    double tolerance; // in the primary's units, against the 8-bit alignment at that depth
};

class AlignLocallySampleDepthTest : public testing::TestWithParam<SampleDepthCase> {};

// The flow works on 8-bit copies, so photos of either depth move by the same field; the warp
// keeps the secondary's samples and gives the primary's depth.
TEST_P(AlignLocallySampleDepthTest, FollowsTheSameFieldAtThePrimarysDepth)
{
    const SampleDepthCase& c = GetParam();
    HomographyAlignment photos = DepthScene();
    cv::cvtColor(photos.primary, photos.primary, cv::COLOR_BGR2RGBA);
    cv::cvtColor(photos.secondary, photos.secondary, cv::COLOR_BGR2RGBA);
    cv::cvtColor(photos.alignedSecondary, photos.alignedSecondary, cv::COLOR_BGR2RGBA);
    cv::Mat eightBits, eightBitValidity;
    ASSERT_EQ(AlignLocally(photos, ScenePeephole(), eightBits, eightBitValidity), DisplacementFailure::None);

    // As the application keeps them: 16-bit photos B, G, R.
    const auto atDepth = [](const cv::Mat& image, int depth) {
        return photo::AsType(image, depth == CV_16U ? CV_16UC3 : CV_8UC4);
    };
    HomographyAlignment deep = photos;
    deep.primary = atDepth(photos.primary, c.primaryDepth);
    deep.secondary = atDepth(photos.secondary, c.secondaryDepth);
    deep.alignedSecondary = atDepth(photos.alignedSecondary, c.primaryDepth);
    cv::Mat aligned, validity;
    ASSERT_EQ(AlignLocally(deep, ScenePeephole(), aligned, validity), DisplacementFailure::None);
    ASSERT_EQ(aligned.type(), deep.primary.type());
    EXPECT_LE(cv::norm(aligned, atDepth(eightBits, c.primaryDepth), cv::NORM_INF), c.tolerance);
    EXPECT_EQ(cv::norm(validity, eightBitValidity, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    SampleDepths, AlignLocallySampleDepthTest,
    testing::Values(SampleDepthCase{"SixteenBits", CV_16U, CV_16U, 257.0 / 2 + 1.0},
                    // Warped at 8 bits like the 8-bit pair, then widened: the same pixels.
                    SampleDepthCase{"EightBitSecondaryWidened", CV_16U, CV_8U, 0.0}),
    [](const testing::TestParamInfo<SampleDepthCase>& info) { return info.param.name; });

// A field of one vector everywhere moves the result as a shift after the homography would.
struct ShiftCase {
    const char* name;
    friend void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }
    cv::Vec2f shift;
};

class WarpThroughFieldTest : public testing::TestWithParam<ShiftCase> {};

TEST_P(WarpThroughFieldTest, AUniformFieldIsAShiftAfterTheHomography)
{
    const cv::Mat secondary = Crop({20, 10, 90, 70}, 0);
    const cv::Matx33d homography(0.95, -0.08, 6.0, 0.07, 0.9, 3.0, 0.0004, -0.0002, 1.0);
    const cv::Size size(80, 60);
    const cv::Vec2f shift = GetParam().shift;
    // On a reduced grid that does not divide the photo evenly.
    const DisplacementField field{cv::Mat(7, 11, CV_32FC2, cv::Scalar(shift[0], shift[1])), size};
    cv::Mat aligned, validity;
    WarpThroughField(secondary, cv::Mat(homography), field, size, secondary.type(), aligned, validity);

    // Pixel x shows secondary H⁻¹(x + shift): the warp by the homography, then by -shift.
    const cv::Matx33d shifted = cv::Matx33d(1, 0, -shift[0], 0, 1, -shift[1], 0, 0, 1) * homography;
    cv::Mat expected;
    cv::warpPerspective(secondary, expected, cv::Mat(shifted), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar(255, 0, 0));
    cv::Mat outside;
    cv::inRange(expected, cv::Scalar(255, 0, 0), cv::Scalar(255, 0, 0), outside);
    expected.setTo(cv::Scalar::all(0), outside);
    EXPECT_LE(cv::norm(aligned, expected, cv::NORM_INF), 1.0);
    EXPECT_EQ(cv::norm(validity, ~outside, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Fields, WarpThroughFieldTest,
                         testing::Values(ShiftCase{"None", {0.0f, 0.0f}}, ShiftCase{"WholePixels", {3.0f, -2.0f}},
                                         ShiftCase{"Fractions", {0.25f, 1.5f}}),
                         [](const testing::TestParamInfo<ShiftCase>& info) { return info.param.name; });

} // namespace
