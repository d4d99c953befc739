// The real controls over 24-megapixel photos in 1920 x 1080 client areas: one frame of the
// marker, crossfade and composite controls (their floor is the warpAffine frame in
// ImageFrameBench.cpp), and the two steps a user feels most, a pan drag step and a wheel
// notch, each from the input event to the presented frame.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "controls/ImageViewMarker.h"
#include "platform/framework/Constants.h"
#include "platform/framework/Window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using bench::FrameHeight;
using bench::FrameWidth;

void SendMouse(QWidget& target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(point), target.mapToGlobal(QPointF(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void SendWheel(QWidget& target, int delta)
{
    const QPointF centre(FrameWidth / 2.0, FrameHeight / 2.0);
    QWheelEvent event(centre, target.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

// Each step of the benchmark's loop moves the pointer by (24, 12) from `centre` or back.
void WiggleMouse(benchmark::State& state, QWidget& target, QPoint centre, Qt::MouseButtons held)
{
    int step = 0;
    for (auto _ : state) {
        const QPoint offset = (step++ % 2 == 0) ? QPoint(24, 12) : QPoint(0, 0);
        SendMouse(target, QEvent::MouseMove, centre + offset, Qt::NoButton, held);
    }
}

// A marker control filling a 1920 x 1080 window with the primary photo.
struct MarkerFrame {
    MarkerFrame()
    {
        parent.resize(FrameWidth, FrameHeight);
        parent.show();
        control.Create(QString(), WS_CHILD | WS_VISIBLE, QRect(0, 0, FrameWidth, FrameHeight), &parent, 1);
        control.OnSize(0, FrameWidth, FrameHeight);
        control.LoadImageMat(bench::HeldPrimaryPhoto());
    }

    fw::Window parent;
    CImageViewMarker control;
};

void BM_MarkerControlFrame(benchmark::State& state)
{
    MarkerFrame frame;
    CImageViewMarker& control = frame.control;
    for (const cv::Point2f& point : bench::PrimaryPoints())
        control.AddMarker(point.x, point.y);
    for (auto _ : state)
        control.DrawScene();
}
BENCHMARK(BM_MarkerControlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mouse move of a marker drag on the marker control: the marker and the loupe follow, a frame
// each move.
void BM_LoupeDragStep(benchmark::State& state)
{
    MarkerFrame frame;
    CImageViewMarker& control = frame.control;
    const QPoint centre(FrameWidth / 2, FrameHeight / 2);
    float x = 0.0f;
    float y = 0.0f;
    control.ClientToImage(centre.x(), centre.y(), &x, &y);
    control.AddMarker(x, y);
    SendMouse(control, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    WiggleMouse(state, control, centre, Qt::LeftButton);
    SendMouse(control, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_LoupeDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The crossfade control after a merge with a painted peephole of 1000 strokes.
void BM_CrossfadeControlFrame(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(1000);
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    for (auto _ : state)
        control.DrawScene();
}
BENCHMARK(BM_CrossfadeControlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Difference view of the painted crossfade control: one frame, and making the view.
void BM_DifferenceViewFrame(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(1000);
    session.crossfade->ShowDifference(true);
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    for (auto _ : state)
        control.DrawScene();
}
BENCHMARK(BM_DifferenceViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifferenceViewOn(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(1000);
    for (auto _ : state) {
        session.crossfade->ShowDifference(true);
        session.crossfade->ShowDifference(false);
    }
}
BENCHMARK(BM_DifferenceViewOn)->Unit(benchmark::kMillisecond)->UseRealTime();

// Flickering: the frame of the other photo.
void BM_FlickerFrame(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(1000);
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    control.SetFlicker(true);
    for (auto _ : state)
        control.DrawScene();
}
BENCHMARK(BM_FlickerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositeControlFrame(benchmark::State& state)
{
    bench::Session session;
    session.RunToResult(1000);
    CImageViewComposite& control = session.composite->compositeControl;
    for (auto _ : state)
        control.DrawScene();
}
BENCHMARK(BM_CompositeControlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mouse move of a left drag on the crossfade control zoomed in two notches: the pan
// follows and a frame is presented.
void BM_PanStep(benchmark::State& state)
{
    bench::Session session;
    session.RunToMerged();
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    SendWheel(*session.crossfade, 120);
    SendWheel(*session.crossfade, 120);
    const QPoint centre(FrameWidth / 2, FrameHeight / 2);
    SendMouse(control, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    WiggleMouse(state, control, centre, Qt::LeftButton);
    SendMouse(control, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mouse move without a button over the painted crossfade control: the brush circle follows
// the pointer, a frame each move.
void BM_BrushCircleStep(benchmark::State& state)
{
    bench::Session session;
    session.RunToPainted(1000);
    CImageViewCrossfade& control = session.crossfade->crossfadeControl;
    control.SetBrushSize(400.0f);
    const QPoint centre(FrameWidth / 2, FrameHeight / 2);
    WiggleMouse(state, control, centre, Qt::NoButton);
}
BENCHMARK(BM_BrushCircleStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel notch on the crossfade workspace, in and out in turn.
void BM_WheelZoomStep(benchmark::State& state)
{
    bench::Session session;
    session.RunToMerged();
    int step = 0;
    for (auto _ : state)
        SendWheel(*session.crossfade, (step++ % 2 == 0) ? 120 : -120);
}
BENCHMARK(BM_WheelZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
