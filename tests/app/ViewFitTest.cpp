// A view that shows its whole photo keeps showing all of it, whatever the window does.

#include "tests/app/AppFixture.h"

#include "res/Resource.h"

#include <QCoreApplication>

namespace apptest {
namespace {

class ViewFitTest : public AppFixture {
protected:
    // The frame at `size`, laid out.
    void ResizeFrame(QSize size)
    {
        Frame().resize(size);
        QCoreApplication::processEvents();
    }

    static void ExpectFitted(const CImageViewBase& control, const char* name)
    {
        EXPECT_GT(control.GetClientWidth(), 0) << name;
        EXPECT_DOUBLE_EQ(control.GetZoom(), control.FitZoom()) << name << " in " << control.GetClientWidth() << " x "
                                                               << control.GetClientHeight();
    }
};

TEST_F(ViewFitTest, FittedViewsStayFittedWhenTheWindowShrinksOrGrowsAndAZoomedOneKeepsItsZoom)
{
    Start();
    ResizeFrame({1600, 1000});
    ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
    ASSERT_EQ(application->currentStep, StepCrossfade);
    CImageViewMarker& secondary = DualMarker().rightPane->markerControl;
    secondary.SetZoom(secondary.GetZoom() * 3.0, true);
    const double zoomedIn = secondary.GetZoom();
    for (const QSize size : {QSize(1024, 700), QSize(700, 500), QSize(1400, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        ResizeFrame(size);
        ExpectFitted(CrossfadeControl(), "crossfade");
        // The marking step's panes change size when it is shown again.
        ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));
        ExpectFitted(DualMarker().leftPane->markerControl, "primary");
        EXPECT_DOUBLE_EQ(secondary.GetZoom(), zoomedIn);
        ASSERT_TRUE(Frame().SendCommand(ID_BTN_MERGE));
    }
}

// Opened at start-up, before the window has its final size, or in a window much smaller than
// the one the workspace was last laid out in: fitted to the size it ends with.
TEST_F(ViewFitTest, ProjectOpenedAtStartOrInASmallerWindowIsFittedToTheFinalSize)
{
    const QString project = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start({project});
    ResizeFrame({1024, 700});
    ExpectFitted(CrossfadeControl(), "crossfade at start");

    ResizeFrame({1920, 1080});
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER)); // the crossfade is laid out no more
    ResizeFrame({1024, 700});
    dialogs->AnswerMessageBox(IDNO); // going back marked the project changed
    ASSERT_NE(application->OpenDocumentFile(project), nullptr);
    ExpectFitted(CrossfadeControl(), "crossfade opened in a smaller window");
}

} // namespace
} // namespace apptest
