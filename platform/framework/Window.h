#pragma once
// A child window of the application: a QWidget with the handlers the
// application's windows are written against (creation, size, erase, paint, mouse
// buttons, mouse move, wheel, capture change), window ids, invalidation and mouse
// capture. It is also the surface a swap chain presents into: a presented frame
// is kept and painted, and a paint for any other reason (exposure, resize,
// Invalidate) first calls OnPaint, which may present again.

#include "platform/framework/CommandTarget.h"
#include "platform/framework/Constants.h"
#include "platform/framework/CreateContext.h"
#include "platform/base/PresentSurface.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace fw {

class Window : public QWidget, public base::PresentSurface, public CommandTarget {
public:
    Window();
    ~Window() override;

    // Makes the window a child of `parent` (a top-level window without one) at
    // `rect` with window id `id`, and runs OnCreate; false when OnCreate fails.
    bool Create(const QString& caption, DWORD style, const QRect& rect, QWidget* parent, UINT id,
        const CreateContext* context = nullptr);

    // Window ids: the frame lays out the child carrying AFX_IDW_PANE_FIRST.
    UINT GetDlgCtrlID() const { return GetWindowId(this); }
    // Returns the previous id.
    UINT SetDlgCtrlID(UINT id);
    static UINT GetWindowId(const QWidget* widget);
    static void SetWindowId(QWidget* widget, UINT id);

    HWND GetSafeHwnd() { return this; }
    QRect GetClientRect() const { return rect(); }
    bool IsWindowVisible() const { return isVisible(); }
    // SW_HIDE, SW_SHOW, SW_SHOWMAXIMIZED...; returns whether it was visible before.
    bool ShowWindow(int command);
    void MoveWindow(const QRect& rect, bool repaint = true);

    void Invalidate(bool erase = true);
    void InvalidateRect(const QRect* rect, bool erase = true);
    // RDW_ flags; RDW_ALLCHILDREN reaches every descendant.
    void RedrawWindow(UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Paints now if the window needs it.
    void UpdateWindow();

    // Mouse capture: the captured window gets every mouse event until
    // ReleaseCapture or until another window captures; the window losing the
    // capture is told through OnCaptureChanged either way.
    void SetCapture();
    static void ReleaseCapture();
    static Window* GetCapture();

    void BeginWaitCursor();
    void EndWaitCursor();

    QSize ClientSize() const override { return size(); }
    void ShowPresentedFrame(const QImage& frame) override;
    // The last frame presented into this window; null before the first.
    const QImage& PresentedFrame() const { return presentedFrame; }

protected:
    // 0 to go on, -1 to fail the creation.
    virtual int OnCreate(const CreateContext* context);
    // type is 0 (restored); cx, cy the new client size.
    virtual void OnSize(UINT type, int cx, int cy);
    // Fills the background; returns true when the background needs no more.
    virtual bool OnEraseBkgnd(QPainter& painter);
    virtual void OnPaint(QPainter& painter);
    virtual void OnLButtonDown(UINT flags, QPoint point);
    virtual void OnLButtonUp(UINT flags, QPoint point);
    virtual void OnRButtonDown(UINT flags, QPoint point);
    virtual void OnRButtonUp(UINT flags, QPoint point);
    virtual void OnMouseMove(UINT flags, QPoint point);
    // True when handled; otherwise the wheel goes on to the parent window.
    virtual bool OnMouseWheel(UINT flags, short delta, QPoint screenPoint);
    // `newCapture` is the window that now has the capture, or null.
    virtual void OnCaptureChanged(Window* newCapture);

    // A window sized by its host (which calls OnSize itself) turns the size
    // handler off for resize events.
    void SetReceivesSizeMessages(bool receives) { receivesSizeMessages = receives; }

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ReportSize();

    QImage presentedFrame;
    bool framePending = false; // a repaint was asked for only to show a new frame
    bool invalidated = false;  // a repaint must run OnPaint
    bool insidePaint = false;
    bool receivesSizeMessages = true;
    QSize reportedSize{-1, -1};
};

} // namespace fw
