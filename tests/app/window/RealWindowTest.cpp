#include "tests/app/window/RealWindowFixture.h"
#include "tests/app/MouseInput.h"

#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonPanel.h"
#include "platform/gpu/com/FaultInjection.h"
#include "res/Resource.h"
#include "tests/app/ResultSaving.h"
#include "tests/support/LabelPixels.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <QWidget>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace apptest {
namespace {

using RealWindowTest = RealWindowFixture;

// An idle event loop sleeps: two seconds of it cost a few milliseconds at most.
constexpr double IdleCpuLimitSeconds = 0.1;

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
        EXPECT_LT(cost.application, IdleCpuLimitSeconds) << step.name;
        EXPECT_LT(cost.server, IdleCpuLimitSeconds) << step.name;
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
    // Wide enough for the crossfade panel to show its buttons rather than collapse.
    ShowAt({1300, 700});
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
    // Wide enough for the crossfade panel to show its slider rather than collapse.
    ShowAt({1300, 700});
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

// The blend chosen with the real pointer in the result group: the blur slider shows greyed
// unless Feather is chosen, Seam is enabled for the band modes only, and the prompt follows.
TEST_F(RealWindowTest, ChoosingABlendOnTheRibbonGreysWhatDoesNotTuneIt)
{
    const QString project = WriteFile("painted.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start();
    // Wide enough for the result panel to show its controls rather than collapse.
    ShowAt({1600, 700});
    dialogs->AnswerFileDialog(project);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    RunEventsFor(300);
    QWidget* blur = Frame().GetRibbonBar().FindByID(ID_SLD_BLUR);
    QWidget* seam = Frame().GetRibbonBar().FindByID(ID_BTN_SEAM);
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(seam, nullptr);
    ASSERT_TRUE(blur->isVisible()) << "the result panel collapsed";
    EXPECT_GT(ColouredPixels(ScreenPixels(*blur)), 20) << "Feather: the blur slider tunes it";

    for (const auto& [id, prompt, seamEnabled] : {std::tuple{ID_BTN_BLEND_GRADIENT, IDS_PROMPT_SAVE_GRADIENT, false},
             std::tuple{ID_BTN_BLEND_MULTIBAND, IDS_PROMPT_SAVE_EDGE, true}}) {
        QWidget* box = Frame().GetRibbonBar().FindByID(id);
        ASSERT_NE(box, nullptr);
        ClickOn(*box);
        RunEventsFor(300);
        EXPECT_EQ(Prompt(), int(prompt)) << id;
        EXPECT_EQ(ColouredPixels(ScreenPixels(*blur)), 0) << id;
        EXPECT_EQ(seam->isEnabled(), seamEnabled) << id;
    }
}

// Every ribbon control the user sees in the frame: buttons, sliders, labels, separators.
std::vector<QWidget*> VisibleControls(fw::RibbonBar& ribbon)
{
    std::vector<QWidget*> controls;
    for (QWidget* child : ribbon.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractSlider*>(child)
            || qobject_cast<QLabel*>(child) || child->objectName() == QLatin1String("ribbonSeparator");
        if (control && child->isVisible() && child->window() == ribbon.window())
            controls.push_back(child);
    }
    return controls;
}

std::string Name(const QWidget* control)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(control))
        text = label->text();
    return std::string(control->metaObject()->className()) + " \"" + text.simplified().toStdString() + "\"";
}

QRect RectIn(const QWidget* control, const QWidget* ancestor)
{
    return QRect(control->mapTo(ancestor, QPoint(0, 0)), control->size());
}

// No two controls overlap, none is cut (narrower than it needs, or out of its panel or
// the ribbon).
void ExpectRibbonFits(fw::RibbonBar& ribbon, const std::string& size)
{
    const std::vector<QWidget*> controls = VisibleControls(ribbon);
    ASSERT_GT(controls.size(), 10u) << size;
    for (size_t i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        const QRect rect = RectIn(control, &ribbon);
        EXPECT_TRUE(ribbon.rect().contains(rect)) << size << ": " << Name(control);
        // A caption narrower than it needs is cut (the quick access icons have a fixed size).
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        if ((button && !button->text().isEmpty()) || qobject_cast<const QLabel*>(control)) {
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << size << ": " << Name(control);
        }
        for (const QWidget* parent = control->parentWidget(); parent && parent != &ribbon; parent = parent->parentWidget()) {
            if (dynamic_cast<const fw::RibbonPanel*>(parent)) {
                EXPECT_TRUE(RectIn(parent, &ribbon).contains(rect)) << size << ": " << Name(control);
            }
        }
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(rect.intersects(RectIn(controls[j], &ribbon)))
                << size << ": " << Name(control) << " and " << Name(controls[j]);
    }
}

TEST_F(RealWindowTest, RibbonFitsWideAndNarrowWindowsWithoutOverlaps)
{
    Start();
    fw::RibbonBar& ribbon = Frame().GetRibbonBar();
    EXPECT_LE(Frame().minimumWidth(), 700);
    EXPECT_LE(Frame().minimumHeight(), 450);
    const QSize sizes[] = {{1600, 1000}, {900, 600}, {700, 450}, Frame().minimumSize()};
    for (const QSize& size : sizes) {
        ShowAt(size);
        ExpectRibbonFits(ribbon, std::to_string(size.width()) + " x " + std::to_string(size.height()));
    }
    ShowAt({1600, 1000});
    EXPECT_EQ(ribbon.FindByID<QToolButton>(ID_BTN_PRIMARY)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon)
        << "a wide window shows large buttons";
}

// Whether `screen`, the pixels of the primary pane's control, shows `text` beside its marker `index`.
testing::AssertionResult ShowsPrimaryLabel(const QImage& screen, CViewDualMarker& dualMarker, int index,
                                           const std::string& text)
{
    const CImageViewMarker& control = dualMarker.leftPane->markerControl;
    const Marker& marker = control.GetMarkers().at(size_t(index));
    const imageview::ClientPoint centre = control.GetViewTransform().ImageToClient(marker.x, marker.y);
    return testsupport::ShowsLabel(screen, QPointF(centre.x, centre.y), text);
}

// The labels as the X server shows them: a dash while 4 pairs leave none to check, then each
// pair's distance from the fit of the others.
TEST_F(RealWindowTest, PairLabelsReadOnTheScreen)
{
    OpenInWindow("marked.fotoweld", ImageProject(4, false));
    const QImage four = ScreenPixels(DualMarker().leftPane->markerControl);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ShowsPrimaryLabel(four, DualMarker(), i, imageview::PairLabelText(i, -1.0f)));

    ::MarkerPairs pairs = DualMarker().GetMarkerPairs();
    pairs.primary.insert(pairs.primary.end(), {{48, 30}, {30, 44}});
    pairs.secondary.insert(pairs.secondary.end(), {{48, 30}, cv::Point2f(30, 44) + cv::Point2f(0.6f, 0.8f)});
    DualMarker().SetMarkerPairs(pairs);
    RunEventsFor(200);
    EXPECT_TRUE(ShowsPrimaryLabel(ScreenPixels(DualMarker().leftPane->markerControl), DualMarker(), 5, "6: 1.0"));
}

// How many pixels of `square` differ between two screen images of one widget.
int ChangedPixels(const QImage& before, const QImage& after, const QRect& square)
{
    int changed = 0;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    }
    return changed;
}

TEST_F(RealWindowTest, TheLoupeShowsOnTheScreenWhileAMarkerIsDraggedOrShiftIsHeld)
{
    OpenInWindow("marked.fotoweld", ImageProject(4, false));
    CImageViewMarker& primary = DualMarker().leftPane->markerControl;
    const QImage before = ScreenPixels(primary);
    const QPoint marker = ClientPointOf(primary, 86.0f, 54.0f); // pair 3, near the bottom-right corner

    MovePointerTo(primary.mapToGlobal(marker));
    HoldButton(1, true);
    MovePointerTo(primary.mapToGlobal(marker + QPoint(-2, -1)));
    const std::optional<imageview::LoupeLayout> loupe = primary.CurrentLoupe();
    ASSERT_TRUE(loupe);
    const QRect square(int(loupe->topLeft.x) + 4, int(loupe->topLeft.y) + 4, int(imageview::LoupeSide) - 8,
        int(imageview::LoupeSide) - 8);
    EXPECT_GT(ChangedPixels(before, ScreenPixels(primary), square), square.width() * square.height() / 2);
    HoldButton(1, false);
    RunEventsFor(200);
    EXPECT_FALSE(primary.CurrentLoupe());
    EXPECT_LT(ChangedPixels(before, ScreenPixels(primary), square), square.width() * square.height() / 50);

    HoldKey("shift", true);
    EXPECT_TRUE(primary.CurrentLoupe());
    EXPECT_GT(ChangedPixels(before, ScreenPixels(primary), square), square.width() * square.height() / 2);
    HoldKey("shift", false);
    EXPECT_FALSE(primary.CurrentLoupe());
}

TEST_F(RealWindowTest, TheBrushCircleFollowsThePointerAndGoesWhenItLeaves)
{
    OpenInWindow("painted.fotoweld", ImageProject(4, true));
    CImageViewCrossfade& crossfade = CrossfadeControl();
    ASSERT_TRUE(crossfade.isVisible());
    const QImage before = ScreenPixels(crossfade);
    const QPoint centre = crossfade.rect().center();
    const int radius = int(crossfade.GetBrushSize() / 2.0f);

    MovePointerTo(crossfade.mapToGlobal(centre));
    const QImage shown = ScreenPixels(crossfade);
    // The ring changes the pixels on the circle, not those well inside it.
    EXPECT_GT(ChangedPixels(before, shown, QRect(centre.x() + radius - 1, centre.y() - 2, 3, 5)), 0);
    EXPECT_GT(ChangedPixels(before, shown, QRect(centre.x() - 2, centre.y() - radius - 1, 5, 3)), 0);
    EXPECT_EQ(ChangedPixels(before, shown, QRect(centre.x() - radius / 2, centre.y() - radius / 2, radius, radius)), 0);

    MovePointerTo(Frame().GetRibbonBar().mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(ChangedPixels(before, ScreenPixels(crossfade), crossfade.rect()), 0);
    EXPECT_TRUE(crossfade.GetStrokes().size() == 2); // hovering paints nothing
}

// The encoder held as a large photo holds it: the screen shows the save going on, the window
// answers, and once it ended the window costs nothing.
TEST_F(RealWindowTest, LongSaveShowsOnTheScreenAndTheWindowIdlesAfterIt)
{
    const QString project = WriteFile("painted.fotoweld", ProjectBytes(ImageProject(4, true)));
    Start({project});
    ShowAt({1000, 700});
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    RunEventsFor(300);
    const QWidget& prompt = Frame().GetHelpPromptBar();
    const int colouredBefore = ColouredPixels(ScreenPixels(prompt));

    gpu::HoldCalls("IWICBitmapFrameEncode::WritePixels");
    dialogs->AnswerFileDialog(folder.filePath("result.tif"));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_SAVE_RESULT));
    RunEventsFor(600);
    EXPECT_TRUE(Frame().IsSavingResult());
    // The moving bar beside the prompt.
    EXPECT_GT(ColouredPixels(ScreenPixels(prompt)), colouredBefore + 50);

    gpu::ReleaseHeldCalls();
    ASSERT_TRUE(WaitForResultSave(Frame()));
    RunEventsFor(300);
    EXPECT_LE(ColouredPixels(ScreenPixels(prompt)), colouredBefore + 5);
    EXPECT_TRUE(QFile::exists(folder.filePath("result.tif")));
    const IdleCost cost = MeasureIdle();
    EXPECT_LT(cost.application, IdleCpuLimitSeconds);
    EXPECT_LT(cost.server, IdleCpuLimitSeconds);
}

} // namespace
} // namespace apptest
