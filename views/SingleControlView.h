#pragma once
// What the three single-control workspaces share: one image control as a child that always
// fills the view, the mouse wheel zooming it about the view centre, and drawing by the
// control. A derived view owns the control and names it through HostedControl().

#include "platform/framework/View.h"

class CImageViewBase;

class CSingleControlView : public fw::View {
public:
    // One wheel notch, as imageview::WheelZoom steps it: √1.5 inwards (delta > 0) or √(2/3)
    // outwards (a delta of 0 included); the size of the delta does not matter.
    static double WheelZoom(double zoom, short delta);

protected:
    virtual CImageViewBase& HostedControl() = 0;

    // Creates the control as child id 1 of this view, owned by this view for activation.
    int OnCreate(const fw::CreateContext* context) override;
    // Keeps the control covering the client area; the control adopts the size every time.
    void OnSize(UINT type, int cx, int cy) override;
    // Zoom steps about the view centre; the pointer position does not matter.
    bool OnMouseWheel(UINT flags, short delta, QPoint screenPoint) override;
    void OnDraw(QPainter& painter) override;
};
