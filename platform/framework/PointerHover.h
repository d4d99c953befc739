#pragma once
// A button whose popup (a palette, a collapsed panel's content) held the pointer hears
// no leave event and would stay highlighted once the popup closes: it asks where the
// pointer is instead.

#include <QCursor>
#include <QWidget>

namespace fw {

inline void RefreshUnderMouse(QWidget& widget)
{
    widget.setAttribute(Qt::WA_UnderMouse, widget.rect().contains(widget.mapFromGlobal(QCursor::pos())));
    widget.update();
}

} // namespace fw
