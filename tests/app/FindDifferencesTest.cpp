// Find differences in the crossfade step: the regions go into the peephole's base mask.

#include "tests/app/AppFixture.h"

#include "compose/Differences.h"
#include "res/Resource.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace apptest {
namespace {

using FindDifferencesTest = AppFixture;

// The regions add to a loaded peephole, keeping it where they do not reach, as one undo step.
TEST_F(FindDifferencesTest, AddsTheRegionsToTheBaseMaskAsOneUndoStep)
{
    // Someone walked into the secondary.
    cv::Mat secondary = cv::imread(PrimaryImage(), cv::IMREAD_COLOR);
    cv::rectangle(secondary, cv::Rect(50, 20, 20, 30), cv::Scalar(20, 200, 240), cv::FILLED);
    ASSERT_TRUE(cv::imwrite(SecondaryImage(), secondary));
    Start();
    ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
    ASSERT_EQ(application->currentStep, StepCrossfade);
    const CViewDualMarker& merge = DualMarker();
    const cv::Mat regions = compose::FindDifferences(merge.primaryCopy, merge.alignedSecondary, merge.validityMask);
    ASSERT_GT(cv::countNonZero(regions), 0);
    cv::Mat loaded = cv::Mat::zeros(regions.size(), CV_8UC1);
    loaded(cv::Rect(0, 0, 8, 8)).setTo(100);
    CrossfadeControl().SetBaseMask(loaded);
    Document().RecordEdit("Load peephole");
    const std::vector<PeepholeStroke> strokes = CrossfadeControl().GetStrokes();

    Frame().RefreshCommandStates();
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_FIND_DIFFERENCES));
    const cv::Mat expected = cv::max(loaded, regions);
    EXPECT_EQ(cv::norm(CrossfadeControl().GetBaseMask(), expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), strokes);

    Frame().RefreshCommandStates();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(CrossfadeControl().GetBaseMask().data, loaded.data);
    Frame().RefreshCommandStates();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(cv::norm(CrossfadeControl().GetBaseMask(), expected, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace apptest
