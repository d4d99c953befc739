// Find differences in the crossfade step: the regions are outlined, and a click adds one to the
// peephole's base mask.

#include "tests/app/AppFixture.h"
#include "tests/app/MouseInput.h"

#include "compose/Differences.h"
#include "res/Resource.h"

#include <QApplication>
#include <QMouseEvent>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace apptest {
namespace {

// Someone walked into the secondary here.
const cv::Rect Walker(50, 20, 20, 30);

// Sends the press and the release directly to the widget. Qt reports the buttons still held after
// the event, so the release carries the left button as its cause but none as held.
void ShiftClick(QWidget& target, QPoint point)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(point), target.mapToGlobal(QPointF(point)), Qt::LeftButton, held,
                          Qt::ShiftModifier);
        QApplication::sendEvent(&target, &event);
    }
}

// Both photos are the same picture except for a filled rectangle painted into the secondary, so
// the place of the difference is known.
class FindDifferencesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        cv::Mat secondary = cv::imread(PrimaryImage(), cv::IMREAD_COLOR);
        cv::rectangle(secondary, Walker, cv::Scalar(20, 200, 240), cv::FILLED);
        // Has to be on disk before the project is opened, since the project refers to the photo by
        // its file.
        ASSERT_TRUE(cv::imwrite(SecondaryImage(), secondary));
        Start();
        ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
        ASSERT_EQ(application->currentStep, StepCrossfade);
    }

    bool Send(UINT id)
    {
        // Updates the command states first, so that whether the command is accepted depends on the
        // present state of the document.
        Frame().RefreshCommandStates();
        return Frame().SendCommand(id);
    }

    QPoint WalkerCentre() const
    {
        // In image pixels this is (50 + 10, 20 + 15) = (60, 35), which is then converted to the
        // control's client coordinates.
        return ClientPointOf(CrossfadeControl(), float(Walker.x + Walker.width / 2), float(Walker.y + Walker.height / 2));
    }
};

// A click adds the region under it to a loaded peephole, Shift+click takes it out again, each
// an undo step; the button itself changes nothing of the project, and a pan adds nothing.
TEST_F(FindDifferencesTest, AClickAddsARegionToTheBaseMaskAndShiftClickRemovesIt)
{
    const CViewDualMarker& merge = DualMarker();
    const cv::Mat regions = compose::FindDifferences(merge.primaryCopy, merge.alignedSecondary, merge.validityMask);
    // Guards the rest of the test: more than 300 of the rectangle's 600 pixels must be marked.
    ASSERT_GT(cv::countNonZero(regions(Walker)), Walker.area() / 2);
    cv::Mat loaded = cv::Mat::zeros(regions.size(), CV_8UC1);
    // A patch in the far corner, clear of the rectangle, with a value other than 0 or 255. It
    // shows whether adding a region keeps the rest of the mask unaltered.
    loaded(cv::Rect(0, 0, 8, 8)).setTo(100);
    CrossfadeControl().SetBaseMask(loaded);
    // Gives the loaded mask a history step of its own, which the second undo below returns to.
    Document().RecordEdit("Load peephole");

    ASSERT_TRUE(Send(ID_BTN_FIND_DIFFERENCES));
    EXPECT_TRUE(CrossfadeControl().HasRegions());
    // Compares the addresses of the pixel buffers, so even an equal copy would fail: the mask must
    // not have been replaced at all.
    EXPECT_EQ(CrossfadeControl().GetBaseMask().data, loaded.data);

    Drag(CrossfadeControl(), Qt::LeftButton, WalkerCentre(), WalkerCentre() + QPoint(20, 0));
    EXPECT_EQ(CrossfadeControl().GetBaseMask().data, loaded.data) << "a pan";

    Click(CrossfadeControl(), Qt::LeftButton, WalkerCentre());
    // cv::Mat shares its pixels on copying; the clone keeps this state whatever the next click
    // does to the mask.
    const cv::Mat added = CrossfadeControl().GetBaseMask().clone();
    // A maximum norm of 0 means no pixel differs. Taking the larger value per pixel keeps the
    // corner at 100 and adds the region.
    EXPECT_EQ(cv::norm(added, cv::max(loaded, regions), cv::NORM_INF), 0.0) << "the one region, the rest kept";

    ShiftClick(CrossfadeControl(), WalkerCentre());
    EXPECT_EQ(cv::norm(CrossfadeControl().GetBaseMask(), loaded, cv::NORM_INF), 0.0);

    ASSERT_TRUE(Send(ID_EDIT_UNDO));
    EXPECT_EQ(cv::norm(CrossfadeControl().GetBaseMask(), added, cv::NORM_INF), 0.0);
    ASSERT_TRUE(Send(ID_EDIT_UNDO));
    EXPECT_EQ(CrossfadeControl().GetBaseMask().data, loaded.data);
}

TEST_F(FindDifferencesTest, AnotherAlignmentTakesTheOutlinesAway)
{
    ASSERT_TRUE(Send(ID_BTN_FIND_DIFFERENCES));
    ASSERT_TRUE(CrossfadeControl().HasRegions());
    // The regions were computed from the earlier aligned secondary, so outlines left standing
    // would no longer fit the picture.
    ASSERT_TRUE(Send(ID_BTN_ALIGN_LOCALLY));
    EXPECT_FALSE(CrossfadeControl().HasRegions());
}

} // namespace
} // namespace apptest
