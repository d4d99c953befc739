/*
 * Passes a view's creation, resizing, wheel and drawing on to the one control that the derived
 * view supplies.
 */
#include "views/SingleControlView.h"

#include "controls/ImageViewBase.h"
#include "controls/ViewGeometry.h"

double CSingleControlView::WheelZoom(double zoom, short delta)
{
    return imageview::WheelZoom(zoom, delta);
}

int CSingleControlView::OnCreate(const fw::CreateContext* context)
{
    if (fw::View::OnCreate(context) == -1)
        return -1;
    CImageViewBase& control = HostedControl();
    // The empty rectangle is only a start; OnSize gives the control its real size.
    if (!control.Create(QString(), WS_CHILD | WS_VISIBLE, QRect(0, 0, 0, 0), this, 1))
        return -1;
    control.SetOwnerView(this);
    return 0;
}

void CSingleControlView::OnSize(UINT type, int cx, int cy)
{
    fw::View::OnSize(type, cx, cy);
    CImageViewBase& control = HostedControl();
    control.setGeometry(0, 0, cx, cy);
    // Called directly as well, so the control takes the size even when setGeometry changes nothing
    // and Qt sends no resize event.
    control.OnSize(type, cx, cy);
}

bool CSingleControlView::OnMouseWheel(UINT, short delta, QPoint)
{
    CImageViewBase& control = HostedControl();
    control.SetZoom(WheelZoom(control.GetZoom(), delta), true);
    return true;
}

void CSingleControlView::OnDraw(QPainter&)
{
    HostedControl().DrawScene();
}
