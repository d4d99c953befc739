#pragma once
// Mouse input synthesised on a widget, as the user's hand would give it.

#include <QPoint>
#include <Qt>

class CImageViewBase;
class QWidget;

// Press and release at `point` (client pixels).
void Click(QWidget& target, Qt::MouseButton button, QPoint point);
// Press at `from`, eight moves to `to`, release there.
void Drag(QWidget& target, Qt::MouseButton button, QPoint from, QPoint to);
// The client pixel of `control` that shows image point (x, y) most closely.
QPoint ClientPointOf(const CImageViewBase& control, float x, float y);
