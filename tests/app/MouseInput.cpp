/*
 * Sends mouse events straight to a widget and searches for the client pixel to aim them at. A
 * click is a drag of no length, so both share one press and release path.
 */
#include "tests/app/MouseInput.h"

#include "controls/ImageViewBase.h"

#include <QApplication>
#include <QMouseEvent>

#include <limits>

void Click(QWidget& target, Qt::MouseButton button, QPoint point)
{
    Drag(target, button, point, point);
}

void Drag(QWidget& target, Qt::MouseButton button, QPoint from, QPoint to)
{
    auto send = [&target](QEvent::Type type, QPoint point, Qt::MouseButton changed, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(point), target.mapToGlobal(QPointF(point)), changed, held, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    };
    send(QEvent::MouseButtonPress, from, button, button);
    constexpr int steps = 8;
    // Multiplying before dividing keeps the path even: a drag from 0 to 60 first moves to 7.5,
    // rounded to 8, and the eighth move lands exactly on the end.
    for (int i = 1; i <= steps && from != to; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

QPoint ClientPointOf(const CImageViewBase& control, float x, float y)
{
    QPoint best;
    float bestDistance = std::numeric_limits<float>::max();
    for (int cy = 0; cy < control.GetClientHeight(); ++cy) {
        for (int cx = 0; cx < control.GetClientWidth(); ++cx) {
            float ix = 0.0f;
            float iy = 0.0f;
            if (!control.ClientToImage(cx, cy, &ix, &iy))
                continue;
            const float distance = (ix - x) * (ix - x) + (iy - y) * (iy - y);
            // Strictly less, so the first pixel in row order wins a tie. If no pixel maps into the
            // image, (0, 0) comes back.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = QPoint(cx, cy);
            }
        }
    }
    return best;
}
