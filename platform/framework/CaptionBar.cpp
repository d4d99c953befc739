/*
 * Shows an optional icon and a single line of text, and adds itself to the parent frame's control
 * bars. The setters store what they are given and ask for a repaint; the paint handlers work from
 * those stored values and fetch the colours from VisualManager each time, so a change of look
 * needs no more than a repaint. The height comes from sizeHint(), either fixed by Create() or
 * derived from the icon and the font.
 */
#include "platform/framework/CaptionBar.h"

#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
#include "platform/framework/VisualManager.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fw {

namespace {

constexpr int Margin = 3;  // between the bar's edge and the message strip
constexpr int Padding = 6; // inside the strip, around the icon and the text

Qt::Alignment ToQt(CaptionBar::Alignment alignment)
{
    switch (alignment) {
    case CaptionBar::Alignment::Center: return Qt::AlignHCenter;
    case CaptionBar::Alignment::Right: return Qt::AlignRight;
    case CaptionBar::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

} // namespace

bool CaptionBar::Create(DWORD style, FrameWindow* parent, UINT id, int height, bool messageBar)
{
    // Set before Window::Create(), whose rectangle takes its height from sizeHint(), which reads
    // fixedHeight.
    fixedHeight = height;
    messageBarMode = messageBar;
    if (!Window::Create({}, style, QRect(0, 0, parent ? parent->width() : 0, sizeHint().height()), parent, id))
        return false;
    if (parent)
        parent->AddControlBar(this);
    return true;
}

void CaptionBar::SetBitmap(const QImage& newImage, COLORREF transparent, bool stretch, Alignment alignment)
{
    // The loop below treats a scan line as 32-bit QRgb values, which holds only in a 32-bit format
    // such as this.
    image = newImage.convertToFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in the lowest byte, QRgb keeps blue there, so the colour is repacked:
    // pure red 0x000000FF becomes 0xFFFF0000.
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off on both sides, so a pixel matches by colour whatever its
            // opacity.
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
        }
    }
    stretchImage = stretch;
    imageAlignment = alignment;
    // A new image can change sizeHint(). SetText() needs no such call, since the height depends on
    // the font and not on the text.
    updateGeometry();
    Invalidate();
}

void CaptionBar::SetBitmap(UINT resourceId, COLORREF transparent, bool stretch, Alignment alignment)
{
    SetBitmap(LoadImage(resourceId), transparent, stretch, alignment);
}

void CaptionBar::SetText(const QString& newText, Alignment alignment)
{
    text = newText;
    textAlignment = alignment;
    Invalidate();
}

QSize CaptionBar::sizeHint() const
{
    if (fixedHeight > 0)
        return QSize(200, fixedHeight);
    // Without an image, room for a 16-pixel icon is kept. A 16-pixel icon and a 15-pixel font give
    // 16 + 2 * 9 - 4 = 30.
    const int content = std::max(image.isNull() ? 16 : image.height(), fontMetrics().height());
    return QSize(200, content + 2 * (Margin + Padding) - 4);
}

void CaptionBar::customEvent(QEvent* event)
{
    if (event->type() == VisualManager::LookChangedEvent())
        Invalidate();
    Window::customEvent(event);
}

QRect CaptionBar::MessageRect() const
{
    return messageBarMode ? rect().adjusted(Margin, Margin, -Margin, -Margin) : rect();
}

bool CaptionBar::OnEraseBkgnd(QPainter& painter)
{
    const VisualManager::Colours& colours = VisualManager::GetColours();
    painter.fillRect(rect(), colours.band);
    painter.setPen(colours.bandBorder);
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    return true;
}

void CaptionBar::OnPaint(QPainter& painter)
{
    const VisualManager::Colours& colours = VisualManager::GetColours();
    const QRect strip = MessageRect();
    if (messageBarMode) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
        // antialiasing would smear it over two rows.
        path.addRoundedRect(QRectF(strip).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.fillPath(path, colours.captionBar);
        painter.setPen(colours.captionBarBorder);
        painter.drawPath(path);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    QRect content = strip.adjusted(Padding, 0, -Padding, 0);
    if (!image.isNull()) {
        // A stretched image becomes a square as high as the strip; otherwise it keeps its own
        // size.
        QRect target = stretchImage ? QRect(content.topLeft(), QSize(content.height(), content.height()))
                                    : QRect(QPoint(), image.size());
        // Centres vertically only; the horizontal place is set next, where Center is treated like
        // Left.
        target.moveCenter(QPoint(target.center().x(), content.center().y()));
        if (imageAlignment == Alignment::Right)
            target.moveRight(content.right());
        else
            target.moveLeft(content.left());
        painter.drawImage(target, image);
        // The text gets what the icon leaves. In message-bar mode a 16-pixel icon on the left
        // covers columns 9 to 24, and the text starts at 24 + 1 + 6 = 31.
        if (imageAlignment == Alignment::Right)
            content.setRight(target.left() - Padding);
        else
            content.setLeft(target.right() + 1 + Padding);
    }
    painter.setPen(colours.captionBarText);
    painter.drawText(content, int(ToQt(textAlignment) | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

} // namespace fw
