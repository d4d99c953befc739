#pragma once
// Real composite and crossfade controls on the offscreen platform: a window of a chosen
// size, small images made here, mouse events sent through Qt, and the presented frame read
// back pixel by pixel.

#include "controls/ImageViewCrossfade.h"
#include "platform/framework/Constants.h"
#include "platform/gpu/com/FaultInjection.h"

#include <QApplication>
#include <QColor>
#include <QMouseEvent>

#include <opencv2/core.hpp>

#include <memory>
#include <utility>

// Opens the members the tests observe; behaviour is the control's own.
class CompositeProbe : public CImageViewComposite {
public:
    using CImageViewComposite::maskImage;
    using CImageViewComposite::primaryImage;
    using CImageViewComposite::secondaryImage;
};

class CrossfadeProbe : public CImageViewCrossfade {
public:
    using CImageViewCrossfade::ImageToClient;

    // Makes the named operation fail once the images are loaded, when the peephole surfaces
    // are made (the image decoder makes imaging bitmaps too).
    void FailWhenMakingSurfaces(const char* operation, HRESULT result)
    {
        surfaceFault = operation;
        surfaceFaultResult = result;
    }

protected:
    void LoadImages() override
    {
        if (surfaceFault)
            gpu::InjectFault(std::exchange(surfaceFault, nullptr), surfaceFaultResult);
        CImageViewCrossfade::LoadImages();
    }

private:
    const char* surfaceFault = nullptr;
    HRESULT surfaceFaultResult = S_OK;
};

// A control of `width` x `height` client pixels, sized as its host view would size it.
template <typename Control>
std::unique_ptr<Control> MakeControl(int width, int height)
{
    auto control = std::make_unique<Control>();
    control->Create("control", WS_CHILD | WS_VISIBLE, QRect(0, 0, width, height), nullptr, 1);
    control->OnSize(0, width, height);
    return control;
}

inline cv::Mat Uniform(int width, int height, int blue, int green, int red)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(blue, green, red));
}

// A one-channel mask of one value, as the merge and the peephole give them.
inline cv::Mat UniformMask(int width, int height, int value)
{
    return cv::Mat(height, width, CV_8UC1, cv::Scalar(value));
}

inline QColor FramePixel(const CImageViewBase& control, int x, int y)
{
    return control.PresentedFrame().pixelColor(x, y);
}

inline void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Clears injected faults however a test ends.
struct FaultScope {
    FaultScope() = default;
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
    ~FaultScope() { gpu::ClearFaults(); }
};
