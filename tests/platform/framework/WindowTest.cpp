/*
 * Drives real child windows under a shown 200 by 100 frame window and compares what the window
 * layer did with what each test asked for. Tests make children with MakeChild or with Create
 * directly, act on them through public calls, then read the counters that RecordingWindow's
 * handlers filled in. Painting and wheel input go through Qt itself, by repaint, processEvents and
 * sendEvent, so the way from a Qt event to a handler is exercised too. Layout and activation tests
 * work through the shared host, which is a fixture member and therefore new for each test.
 */
#include "platform/framework/FrameWindow.h"
#include "platform/framework/SplitterWindow.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// A window that records its handlers and, like an image control, presents a
// frame from OnPaint.
class RecordingWindow : public fw::Window {
public:
    int paints = 0;
    int sizes = 0;
    QSize lastSize;
    // Makes OnPaint answer by presenting a green frame; the tests use red for frames presented
    // from outside.
    bool presentInPaint = false;
    // One entry per loss of the capture: null when it was released, the new holder when it was
    // taken.
    std::vector<fw::Window*> captureChanges;
    int wheelDelta = 0;
    // The answer OnMouseWheel gives: false leaves the message unhandled, so that it travels on to
    // the parent.
    bool handleWheel = false;

    using Window::Create;

protected:
    void OnSize(UINT, int cx, int cy) override
    {
        ++sizes;
        lastSize = QSize(cx, cy);
    }
    void OnPaint(QPainter&) override
    {
        ++paints;
        if (presentInPaint)
            ShowPresentedFrame(Frame(Qt::green));
    }
    void OnCaptureChanged(fw::Window* newCapture) override { captureChanges.push_back(newCapture); }
    bool OnMouseWheel(UINT, short delta, QPoint) override
    {
        wheelDelta += delta;
        return handleWheel;
    }

public:
    // The image takes the window's size at the time of the call, so a presented frame covers the
    // whole window.
    QImage Frame(QColor colour) const
    {
        QImage image(size(), QImage::Format_RGBA8888);
        image.fill(colour);
        return image;
    }
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Qt counts a child as visible only while its ancestors are shown, and repaint does
        // nothing on a hidden widget, so the host must be up before a test makes children.
        host.resize(200, 100);
        host.show();
    }

    RecordingWindow* MakeChild(UINT id, QRect rect = QRect(0, 0, 40, 30))
    {
        auto* window = new RecordingWindow;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // function returns a pointer.
        EXPECT_TRUE(window->Create({}, WS_CHILD | WS_VISIBLE, rect, &host, id));
        return window;
    }

    fw::FrameWindow host;
};

TEST_F(WindowTest, CreationReportsTheSizeOnceAndKeepsTheId)
{
    RecordingWindow* window = MakeChild(7);
    EXPECT_EQ(window->sizes, 1);
    EXPECT_EQ(window->lastSize, QSize(40, 30));
    EXPECT_EQ(window->GetDlgCtrlID(), 7u);
    // Setting an id returns the one it replaces, here 7; the static lookup then finds 9.
    EXPECT_EQ(window->SetDlgCtrlID(9), 7u);
    EXPECT_EQ(fw::Window::GetWindowId(window), 9u);
    window->MoveWindow(QRect(0, 0, 50, 20));
    EXPECT_EQ(window->lastSize, QSize(50, 20));
    EXPECT_EQ(window->ClientSize(), QSize(50, 20));
}

TEST_F(WindowTest, SwappingIdsAndRecalculatingTheLayoutMakesTheOtherViewFillTheClient)
{
    RecordingWindow* first = MakeChild(AFX_IDW_PANE_FIRST);
    // The second window starts at 10 by 10, so filling the host later can only come from the
    // second layout pass.
    RecordingWindow* second = MakeChild(AFX_IDW_PANE_FIRST + 1, QRect(0, 0, 10, 10));
    host.RecalcLayout();
    EXPECT_EQ(first->geometry(), host.rect());

    // The old id is saved before it is overwritten. For a moment both windows carry the same id,
    // so the layout is recalculated only after the swap is complete.
    const UINT firstId = first->GetDlgCtrlID();
    first->SetDlgCtrlID(second->GetDlgCtrlID());
    second->SetDlgCtrlID(firstId);
    first->ShowWindow(SW_HIDE);
    second->ShowWindow(SW_SHOW);
    host.RecalcLayout();

    EXPECT_EQ(second->geometry(), host.rect());
    EXPECT_EQ(second->lastSize, host.size());
    EXPECT_FALSE(first->IsWindowVisible());
}

TEST_F(WindowTest, BarsTakeTheTopAndThePaneTheRest)
{
    auto* bar = new QWidget(&host);
    bar->setFixedHeight(25);
    bar->show();
    host.AddControlBar(bar);
    RecordingWindow* pane = MakeChild(AFX_IDW_PANE_FIRST);
    host.RecalcLayout();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, 25));
    EXPECT_EQ(pane->geometry(), QRect(0, 25, 200, 75));

    // A hidden bar stays registered with the host but takes no height, so the pane grows from 75
    // rows back to 100.
    bar->hide();
    host.RecalcLayout();
    EXPECT_EQ(pane->geometry(), host.rect());
}

TEST_F(WindowTest, CaptureChangedRunsWhenTheCaptureIsReleasedOrTaken)
{
    RecordingWindow* first = MakeChild(1);
    RecordingWindow* second = MakeChild(2);

    first->SetCapture();
    EXPECT_EQ(fw::Window::GetCapture(), first);
    fw::Window::ReleaseCapture();
    ASSERT_EQ(first->captureChanges.size(), 1u);
    EXPECT_EQ(first->captureChanges[0], nullptr);
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);

    // Here the capture passes straight from one window to the other, without a release in between,
    // and the loser is told who took it.
    first->SetCapture();
    second->SetCapture();
    ASSERT_EQ(first->captureChanges.size(), 2u);
    EXPECT_EQ(first->captureChanges[1], second);

    // Hiding the window that holds the capture gives it up as well, with one notification.
    second->ShowWindow(SW_HIDE);
    ASSERT_EQ(second->captureChanges.size(), 1u);
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);
}

TEST_F(WindowTest, PresentedFrameIsPaintedWithoutCallingOnPaint)
{
    RecordingWindow* window = MakeChild(1);
    // Gets the paint due after creation out of the way, so that the count below is a steady
    // baseline.
    window->repaint();
    const int paintsBefore = window->paints;

    window->ShowPresentedFrame(window->Frame(Qt::red));
    window->repaint();

    // The count is compared before grab, which renders the widget once more.
    EXPECT_EQ(window->paints, paintsBefore);
    EXPECT_EQ(window->grab().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(WindowTest, InvalidateRunsOnPaintWhosePresentDoesNotRepaintAgain)
{
    RecordingWindow* window = MakeChild(1);
    window->presentInPaint = true;
    window->repaint();
    // Runs paints still queued from showing the window. How many there are is not fixed, hence the
    // check for at least one.
    QApplication::processEvents();
    const int paintsAfterFirst = window->paints;
    EXPECT_GE(paintsAfterFirst, 1);

    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window->paints, paintsAfterFirst) << "a present inside OnPaint must not schedule another paint";

    // Invalidate sets the presented frame aside, so UpdateWindow has to run OnPaint again, exactly
    // once.
    window->Invalidate();
    window->UpdateWindow();
    EXPECT_EQ(window->paints, paintsAfterFirst + 1);
    EXPECT_EQ(window->grab().toImage().pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(WindowTest, UnhandledWheelGoesOnToTheParentWindow)
{
    RecordingWindow* parent = MakeChild(1, QRect(0, 0, 100, 100));
    auto* child = new RecordingWindow;
    ASSERT_TRUE(child->Create({}, WS_CHILD | WS_VISIBLE, QRect(0, 0, 50, 50), parent, 2));
    parent->handleWheel = true;

    // The angle delta of 120 is one notch of an ordinary wheel; both windows must receive the same
    // amount.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(child, &wheel);

    EXPECT_EQ(child->wheelDelta, 120);
    EXPECT_EQ(parent->wheelDelta, 120);
}

TEST_F(WindowTest, SplitterPlacesTwoPanesByTheColumnWidth)
{
    auto* splitter = new fw::SplitterWindow;
    ASSERT_TRUE(splitter->CreateStatic(&host, 1, 2, WS_CHILD | WS_VISIBLE, 123));
    fw::CreateContext context;
    ASSERT_TRUE(splitter->CreateView(0, 0, fw::RuntimeClass::Of<fw::View>(), QSize(10, 10), &context));
    ASSERT_TRUE(splitter->CreateView(0, 1, fw::RuntimeClass::Of<fw::View>(), QSize(10, 10), &context));
    // A splitter that already has its panes refuses to be set up again.
    EXPECT_FALSE(splitter->CreateStatic(&host, 2, 2));

    splitter->MoveWindow(QRect(0, 0, 206, 80));
    // The divider takes 6 of the 206 pixels: (206 - 6) / 2 = 100 for each pane, so the second one
    // starts at 100 + 6 = 106.
    splitter->SetColumnInfo(0, (206 - 6) / 2, 0);
    splitter->RecalcLayout();

    EXPECT_EQ(splitter->GetPane(0, 0)->geometry(), QRect(0, 0, 100, 80));
    EXPECT_EQ(splitter->GetPane(0, 1)->geometry(), QRect(106, 0, 100, 80));
    EXPECT_EQ(fw::Window::GetWindowId(splitter->GetPane(0, 1)), fw::SplitterWindow::IdFromRowCol(0, 1));
    EXPECT_EQ(splitter->GetDlgCtrlID(), 123u);
}

TEST_F(WindowTest, ActiveViewChangeIsToldToBothViews)
{
    struct ActivationView : fw::View {
        std::vector<bool> activations;
        void OnActivateView(bool activate, fw::View*, fw::View*) override { activations.push_back(activate); }
    };
    auto* first = new ActivationView;
    auto* second = new ActivationView;
    ASSERT_TRUE(first->Create({}, WS_CHILD, QRect(), &host, 1));
    ASSERT_TRUE(second->Create({}, WS_CHILD, QRect(), &host, 2));
    host.SetActiveView(first);
    host.SetActiveView(second);
    EXPECT_EQ(host.GetActiveView(), second);
    // The first view hears of its activation and then of its loss; the second is only ever
    // activated.
    EXPECT_EQ(first->activations, (std::vector<bool>{true, false}));
    EXPECT_EQ(second->activations, (std::vector<bool>{true}));
}

} // namespace
