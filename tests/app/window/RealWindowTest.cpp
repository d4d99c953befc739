#include "tests/app/window/RealWindowFixture.h"

#include "platform/framework/RibbonColorButton.h"
#include "res/Resource.h"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace apptest {
namespace {

using RealWindowTest = RealWindowFixture;

// An idle event loop sleeps: two seconds of it cost a few milliseconds at most.
constexpr double idleCpuLimitSeconds = 0.1;

TEST_F(RealWindowTest, IdleCostsNothingInEveryStepAfterEveryCommand)
{
    const QString project = WriteFile("marked.fotoweld", ProjectBytes(ImageProject(4, false)));
    Start();
    ShowAt({1000, 700});
    dialogs->AnswerFileDialog(project);
    dialogs->AnswerMessageBox(IDYES); // Clear markers asks first
    auto command = [this](UINT id) {
        return [this, id] { EXPECT_TRUE(Frame().SendCommand(id)) << id; };
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"started without a project", [] {}},
        {"project opened in the marking step", command(ID_FILE_OPEN)},
        {"merged (crossfade)", command(ID_BTN_MERGE)},
        {"painted", [this] { RightDragAcross(CrossfadeControl()); }},
        {"erasing", command(ID_BTN_ERASE)},
        {"result shown (composite)", command(ID_BTN_COMPOSITE)},
        {"result undone", command(ID_BTN_BACK_COMPOSITE)},
        {"merge undone", command(ID_BTN_BACK_MARKER)},
        {"markers cleared", command(ID_BTN_CLEAR_MARKERS)},
        {"new project", command(ID_FILE_NEW)},
    };
    for (const auto& step : steps) {
        step.act();
        const IdleCost cost = MeasureIdle();
        EXPECT_LT(cost.application, idleCpuLimitSeconds) << step.name;
        EXPECT_LT(cost.server, idleCpuLimitSeconds) << step.name;
    }
}

// The background of a small ribbon button, beside its icon: what tells checked from unchecked.
QRgb ButtonBackground(const QImage& button)
{
    return button.pixel(2, button.height() / 2);
}

TEST_F(RealWindowTest, ChoosingPaintOrEraseShowsOnlyTheChosenModeSelected)
{
    const QString project = WriteFile("painted.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start({project});
    ShowAt({1000, 700});
    fw::RibbonBar& ribbon = Frame().GetRibbonBar();
    QWidget* paint = ribbon.FindByID(ID_BTN_PAINT);
    QWidget* erase = ribbon.FindByID(ID_BTN_ERASE);
    QWidget* clear = ribbon.FindByID(ID_BTN_CLEAR_PEEPHOLE);
    ASSERT_TRUE(paint && erase && clear);
    const QPoint offTheRibbon = Frame().mapToGlobal(Frame().rect().center());
    for (const auto& [chosen, other] : {std::pair{erase, paint}, std::pair{paint, erase}}) {
        ClickOn(*chosen);
        MovePointerTo(offTheRibbon);
        const QRgb unchecked = ButtonBackground(ScreenPixels(*clear));
        EXPECT_NE(ButtonBackground(ScreenPixels(*chosen)), unchecked) << chosen->toolTip().toStdString();
        EXPECT_EQ(ButtonBackground(ScreenPixels(*other)), unchecked) << other->toolTip().toStdString();
    }
}

TEST_F(RealWindowTest, ColourButtonIsNotLeftHighlightedAfterAColourIsChosen)
{
    Start();
    ShowAt({1000, 700});
    auto* colour = Frame().GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR);
    QWidget* remove = Frame().GetRibbonBar().FindByID(ID_BTN_REMOVE);
    ASSERT_TRUE(colour && remove);
    // The open palette runs an event loop of its own: the swatch is clicked from inside it.
    QTimer chooser;
    int ticks = 0;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (!colour->menu()->isVisible() || ++ticks < 3)
            return;
        chooser.stop();
        const QList<QToolButton*> swatches = colour->menu()->findChildren<QToolButton*>();
        if (swatches.size() > 16)
            ClickOn(*swatches[16]);
        colour->menu()->close(); // whatever happened, the test goes on
    });
    chooser.start(100);
    ClickAt(colour->mapToGlobal(QPoint(colour->width() - 5, colour->height() / 2))); // the arrow
    RunEventsFor(500);
    chooser.stop();
    MovePointerTo(Frame().mapToGlobal(Frame().rect().center()));
    EXPECT_EQ(colour->GetColor(), fw::RibbonColorButton::PaletteColours()[16]);
    EXPECT_EQ(ButtonBackground(ScreenPixels(*colour)), ButtonBackground(ScreenPixels(*remove)));
}

// Pixels of a clear colour, far from any grey.
int ColouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).hsvSaturation() > 80 ? 1 : 0;
    }
    return count;
}

TEST_F(RealWindowTest, SlidersAreGreyedWhileDisabled)
{
    const QString project = WriteFile("painted.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start();
    ShowAt({1000, 700});
    QWidget* crossfade = Frame().GetRibbonBar().FindByID(ID_SLD_CROSSFADE);
    ASSERT_NE(crossfade, nullptr);
    ASSERT_FALSE(crossfade->isEnabled());
    const QImage disabled = ScreenPixels(*crossfade);
    dialogs->AnswerFileDialog(project);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    RunEventsFor(300);
    ASSERT_TRUE(crossfade->isEnabled());
    const QImage enabled = ScreenPixels(*crossfade);
    EXPECT_GT(ColouredPixels(enabled), 20);
    EXPECT_EQ(ColouredPixels(disabled), 0);
}

} // namespace
} // namespace apptest
