#pragma once
// Image controls as the workspaces hold them: a child of a shown parent window, sized by
// the host, which then calls the control's OnSize itself. Also small images made by the
// tests, the presented frame's pixels and synthesised mouse input.

#include "platform/framework/Constants.h"
#include "platform/framework/Window.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <opencv2/core/mat.hpp>

#include <cstdint>

namespace testsupport {

template <typename Control>
class HostedControl {
public:
    HostedControl(int width, int height)
    {
        parent.resize(width, height);
        parent.show();
        control.Create("", WS_CHILD | WS_VISIBLE, QRect(0, 0, 0, 0), &parent, 1);
        Resize(width, height);
    }

    void Resize(int width, int height)
    {
        control.setGeometry(0, 0, width, height);
        control.OnSize(0, width, height);
    }

    fw::Window parent;
    Control control;
};

// An 8-bit B, G, R image in which neighbouring pixels differ in every channel.
inline cv::Mat MakeImage(int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            image.at<cv::Vec3b>(row, column) =
                cv::Vec3b(uint8_t(40 + 7 * row + 3 * column), uint8_t(11 * row), uint8_t(13 * column));
    }
    return image;
}

// A pixel of the last presented frame as B, G, R (the frame is opaque).
inline cv::Vec3b FramePixel(const fw::Window& window, int x, int y)
{
    const QRgb pixel = window.PresentedFrame().pixel(x, y);
    return cv::Vec3b(uint8_t(qBlue(pixel)), uint8_t(qGreen(pixel)), uint8_t(qRed(pixel)));
}

// The background of every control: red 195, green 202, blue 217.
inline const cv::Vec3b Background(217, 202, 195);

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void Press(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonPress, point, button, button);
}

inline void Release(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

inline void Move(QWidget& widget, QPoint point, Qt::MouseButtons buttons = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, buttons);
}

} // namespace testsupport
