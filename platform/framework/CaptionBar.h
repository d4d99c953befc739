#pragma once
// A one-line bar under the ribbon that tells the user something: in message-bar
// mode an icon and a text on a tinted strip. The frame stacks it below the bars
// created before it; hiding it gives its height back to the view.

#include "platform/framework/Window.h"

namespace fw {

class FrameWindow;

class CaptionBar : public Window {
public:
    enum class Alignment { Left, Center, Right };

    // height -1: as high as the icon and the text need.
    bool Create(DWORD style, FrameWindow* parent, UINT id, int height = -1, bool messageBarMode = true);

    // Pixels of `transparent` colour become transparent.
    void SetBitmap(const QImage& image, COLORREF transparent, bool stretch = false, Alignment alignment = Alignment::Left);
    void SetBitmap(UINT resourceId, COLORREF transparent, bool stretch = false, Alignment alignment = Alignment::Left);
    void SetText(const QString& text, Alignment alignment = Alignment::Left);
    const QString& GetText() const { return text; }
    bool IsMessageBarMode() const { return messageBarMode; }

    QSize sizeHint() const override;

protected:
    bool OnEraseBkgnd(QPainter& painter) override;
    void OnPaint(QPainter& painter) override;
    void customEvent(QEvent* event) override;

private:
    QRect MessageRect() const;

    QImage image;
    bool stretchImage = false;
    Alignment imageAlignment = Alignment::Left;
    QString text;
    Alignment textAlignment = Alignment::Left;
    int fixedHeight = -1;
    bool messageBarMode = true;
};

} // namespace fw
