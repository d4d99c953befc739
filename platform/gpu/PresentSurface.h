#pragma once
// How a swap chain reaches the window it presents into. A window handle (HWND) is
// the QWidget of a framework child window; that widget implements PresentSurface,
// and Present hands it the finished frame. The widget paints the last frame it was
// given and nothing else.

#include <QImage>
#include <QSize>

class QWidget;
using HWND = QWidget*;

namespace gpu {

class PresentSurface {
public:
    // Client-area size in pixels, what GetClientRect reports.
    virtual QSize ClientSize() const = 0;
    // Takes the finished frame (R, G, B, A bytes) and schedules a repaint; never waits.
    virtual void ShowPresentedFrame(const QImage& frame) = 0;

protected:
    ~PresentSurface() = default;
};

} // namespace gpu
