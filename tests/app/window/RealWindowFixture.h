#pragma once
// Fotoweld in a real X11 window (the xcb platform on the test's own virtual X server):
// what the offscreen platform hides, such as repaint loops and stale button pixels.
// The pointer is moved and clicked with xdotool; pixels are read back from the server.

#include "tests/app/AppFixture.h"

#include <QImage>
#include <QPoint>
#include <QSize>

namespace apptest {

class RealWindowFixture : public AppFixture {
protected:
    // The frame as a normal window at the top-left of the screen, `size` large, painted.
    void ShowAt(QSize size);
    // Starts, shows the frame 1000 x 700 and opens `project`, written as `name`, with Open.
    void OpenInWindow(const QString& name, const Project& project);
    // Runs the event loop for `milliseconds`.
    static void RunEventsFor(int milliseconds);

    struct IdleCost {
        double application; // CPU seconds of this process
        double server;      // CPU seconds of the X server
    };
    // What two seconds of doing nothing cost, after the window settled.
    static IdleCost MeasureIdle();

    // The real pointer: moved to a point of the screen, or clicked on a widget's centre.
    static void MovePointerTo(QPoint screenPoint);
    static void ClickAt(QPoint screenPoint, Qt::MouseButton button = Qt::LeftButton);
    static void ClickOn(const QWidget& widget);
    // Presses or releases X pointer button `button` (1 left, 3 right) or key `key` ("shift").
    static void HoldButton(int button, bool down);
    static void HoldKey(const char* key, bool down);
    // A stroke of the right button across the middle third of `widget`.
    static void RightDragAcross(const QWidget& widget);
    // What the X server shows of `widget` now.
    static QImage ScreenPixels(const QWidget& widget);
};

} // namespace apptest
