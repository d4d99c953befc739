/*
 * Translates Qt events into the window's own handlers and keeps two kinds of repaint apart. Create
 * attaches the widget, runs OnCreate and then reports the size; later resize events go through the
 * same ReportSize. Invalidating marks the window so that paintEvent runs OnPaint, while
 * ShowPresentedFrame asks only for the kept image to be drawn. One pointer shared by all windows
 * names the holder of the mouse capture, and both hiding and destroying that window give it up.
 */
#include "platform/framework/Window.h"

#include "platform/framework/WaitCursor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace fw {

namespace {

// A dynamic property, so plain QWidgets can carry an id as well as Windows.
const char* const WindowIdProperty = "fw_windowId";

Window* captureWindow = nullptr;

// Takes buttons and modifiers rather than an event, so wheel events can use it too. Left button
// with Control gives MK_LBUTTON | MK_CONTROL.
UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The offscreen and minimal platforms cannot grab the mouse (and say so on
// every try); their events are synthesised for the captured window anyway.
bool CanGrabMouse()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

UINT KeyFlags(const QMouseEvent* event)
{
    return KeyFlags(event->buttons(), event->modifiers());
}

} // namespace

Window::Window()
{
    setMouseTracking(true); // move events without a pressed button, as the handlers expect
    // Every window paints its whole area (OnEraseBkgnd, or the presented frame), as the
    // handlers expect: a child's repaint must not repaint its parent under it, or a
    // parent that invalidates its children while it draws repaints for ever.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Window::~Window()
{
    // Cleared without OnCaptureChanged: the derived part is already destroyed, so its override
    // could not be reached.
    if (captureWindow == this)
        captureWindow = nullptr;
}

bool Window::Create(const QString& caption, DWORD style, const QRect& rect, QWidget* parent, UINT id,
    const CreateContext* context)
{
    setParent(parent);
    setWindowTitle(caption);
    setGeometry(rect);
    SetDlgCtrlID(id);
    if (OnCreate(context) == -1)
        return false;
    // A hidden widget gets its resize event only when shown, so the size is reported here; an
    // event that repeats it is dropped by ReportSize.
    ReportSize();
    if (style & WS_VISIBLE)
        show();
    return true;
}

UINT Window::SetDlgCtrlID(UINT id)
{
    const UINT previous = GetDlgCtrlID();
    SetWindowId(this, id);
    return previous;
}

UINT Window::GetWindowId(const QWidget* widget)
{
    // A widget whose id was not set has an invalid property value, which converts to 0, the same
    // as a null widget.
    return widget ? widget->property(WindowIdProperty).toUInt() : 0;
}

void Window::SetWindowId(QWidget* widget, UINT id)
{
    widget->setProperty(WindowIdProperty, id);
}

bool Window::ShowWindow(int command)
{
    const bool wasVisible = isVisible();
    switch (command) {
    case SW_HIDE: hide(); break;
    case SW_SHOWMAXIMIZED: showMaximized(); break;
    case SW_MINIMIZE: showMinimized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: showNormal(); break;
    default: show(); break;
    }
    return wasVisible;
}

void Window::MoveWindow(const QRect& rect, bool repaint)
{
    setGeometry(rect);
    if (repaint)
        Invalidate();
}

void Window::Invalidate(bool)
{
    invalidated = true;
    update();
}

void Window::InvalidateRect(const QRect* rect, bool)
{
    invalidated = true;
    if (rect)
        update(*rect);
    else
        update();
}

void Window::RedrawWindow(UINT flags)
{
    if (flags & RDW_INVALIDATE) {
        Invalidate();
        // findChildren already searches all levels, so no recursion is needed. Plain widgets have
        // no invalidated flag and just get an update.
        if (flags & RDW_ALLCHILDREN) {
            for (QWidget* child : findChildren<QWidget*>()) {
                if (auto* window = dynamic_cast<Window*>(child))
                    window->Invalidate();
                else
                    child->update();
            }
        }
    }
    if (flags & RDW_UPDATENOW)
        repaint();
}

void Window::UpdateWindow()
{
    if (invalidated || framePending)
        repaint();
}

void Window::SetCapture()
{
    if (captureWindow == this)
        return;
    Window* previous = captureWindow;
    // Recorded before the old holder is told, so GetCapture inside its OnCaptureChanged already
    // returns the new window.
    captureWindow = this;
    if (previous) {
        previous->releaseMouse();
        previous->OnCaptureChanged(this);
    }
    // A window that is hidden, or on a platform without grabbing, still becomes the capture
    // window; just the Qt grab is skipped.
    if (isVisible() && CanGrabMouse())
        grabMouse();
}

void Window::ReleaseCapture()
{
    Window* previous = captureWindow;
    if (!previous)
        return;
    // Cleared before the handler runs, so a ReleaseCapture from inside OnCaptureChanged returns
    // early instead of recursing.
    captureWindow = nullptr;
    previous->releaseMouse();
    previous->OnCaptureChanged(nullptr);
}

Window* Window::GetCapture()
{
    return captureWindow;
}

void Window::BeginWaitCursor()
{
    WaitCursor::Begin();
}

void Window::EndWaitCursor()
{
    WaitCursor::End();
}

void Window::ShowPresentedFrame(const QImage& frame)
{
    presentedFrame = frame;
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Inside OnPaint the frame is painted right after it returns; asking for
    // another repaint here would repaint for ever.
    if (insidePaint)
        return;
    // Leaves invalidated alone: if an Invalidate is also waiting, the next paint still runs
    // OnPaint.
    framePending = true;
    update();
}

int Window::OnCreate(const CreateContext*)
{
    return 0;
}

void Window::OnSize(UINT, int, int)
{
}

bool Window::OnEraseBkgnd(QPainter& painter)
{
    painter.fillRect(rect(), palette().window());
    return true;
}

void Window::OnPaint(QPainter&)
{
}

void Window::OnLButtonDown(UINT, QPoint)
{
}

void Window::OnLButtonUp(UINT, QPoint)
{
}

void Window::OnRButtonDown(UINT, QPoint)
{
}

void Window::OnRButtonUp(UINT, QPoint)
{
}

void Window::OnMouseMove(UINT, QPoint)
{
}

bool Window::OnMouseWheel(UINT, short, QPoint)
{
    return false;
}

void Window::OnCaptureChanged(Window*)
{
}

void Window::ReportSize()
{
    // The initial size of -1 by -1 matches no real size, so the first report gets through. After
    // Create reports 200 by 100, a resize event with 200 by 100 is dropped.
    if (!receivesSizeMessages || size() == reportedSize)
        return;
    // Stored before the call, so a nested report of the same size from within OnSize stops at the
    // check above.
    reportedSize = size();
    OnSize(0, width(), height());
}

void Window::resizeEvent(QResizeEvent*)
{
    invalidated = true;
    ReportSize();
}

void Window::paintEvent(QPaintEvent*)
{
    // With only framePending set, the image alone is drawn. With neither flag set, as on exposure,
    // or with invalidated set, OnPaint runs.
    const bool frameOnly = framePending && !invalidated;
    // Both flags are cleared before OnPaint, so an Invalidate made while painting stays recorded
    // for the next paint.
    framePending = false;
    invalidated = false;
    QPainter painter(this);
    if (!frameOnly) {
        // Once a frame exists it is drawn last, so the background is no longer filled.
        if (presentedFrame.isNull())
            OnEraseBkgnd(painter);
        insidePaint = true;
        OnPaint(painter);
        insidePaint = false;
    }
    // Tested again because OnPaint may have presented the first frame just now.
    if (!presentedFrame.isNull())
        painter.drawImage(0, 0, presentedFrame);
}

void Window::mousePressEvent(QMouseEvent* event)
{
    const UINT flags = KeyFlags(event);
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(flags, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, event->position().toPoint());
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt leaves the released button out of buttons(), so OnLButtonUp gets flags without
    // MK_LBUTTON.
    const UINT flags = KeyFlags(event);
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(flags, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(flags, event->position().toPoint());
}

void Window::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(KeyFlags(event), event->position().toPoint());
}

void Window::wheelEvent(QWheelEvent* event)
{
    const short delta = short(event->angleDelta().y());
    // A purely horizontal scroll has no vertical part and is left to Qt.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Like the system's default handling: a window that leaves the wheel passes it to its parent.
    const UINT flags = KeyFlags(event->buttons(), event->modifiers());
    const QPoint screenPoint = event->globalPosition().toPoint();
    // The climb ends at the first parent that is not a Window. The point is in screen coordinates,
    // so it needs no conversion on the way up.
    for (Window* window = this; window; window = dynamic_cast<Window*>(window->parentWidget())) {
        if (window->OnMouseWheel(flags, delta, screenPoint)) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

void Window::hideEvent(QHideEvent* event)
{
    // A hidden window can receive no mouse input, so it cannot keep the capture.
    if (captureWindow == this)
        ReleaseCapture();
    QWidget::hideEvent(event);
}

} // namespace fw
