#pragma once
// How a swap chain reaches the window it presents into. A window handle (HWND) is
// a framework child window as a QObject; that window implements PresentSurface,
// and Present hands it the finished frame. The window paints the last frame it was
// given and nothing else. Only the window knows it is a widget, so the swap chain needs
// no Qt Widgets.

#include <QImage>
#include <QSize>

class QObject;
using HWND = QObject*;

namespace base {

class PresentSurface {
public:
    // Client-area size in pixels, what GetClientRect reports.
    virtual QSize ClientSize() const = 0;
    // Takes the finished frame (R, G, B, A bytes) and schedules a repaint; never waits.
    virtual void ShowPresentedFrame(const QImage& frame) = 0;

protected:
    ~PresentSurface() = default;
};

} // namespace base
