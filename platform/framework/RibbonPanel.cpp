/*
 * Lays a ribbon panel out in one of three sizes and paints it. The elements live in a single
 * content widget, which Arrange fills with columns; for the collapsed size that same widget moves
 * into a popup, so elements keep their state and connections instead of being built twice. SetSize
 * is the way in: it has Reshape move and rearrange the content, then fixes the width from WidthAt,
 * which measures a shape by arranging it briefly. Whatever rearranges for measuring must therefore
 * restore the arrangement of the current size.
 */
#include "platform/framework/RibbonPanel.h"

#include "platform/framework/PointerHover.h"
#include "platform/framework/VisualManager.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace fw {

namespace {

constexpr int SmallRowsPerColumn = 3;
constexpr int CaptionHeight = 16;
constexpr QMargins PanelMargins{4, 3, 4, 1};

// Large buttons carry their caption on up to two lines under the icon.
QString LargeCaption(const QString& shown)
{
    // Picks the space nearest the middle, the earlier one on a tie. "Move to top" has 11
    // characters and middle 5; its spaces at 4 and 7 are 1 and 2 away, so it breaks into "Move"
    // and "to top". A caption under 9 characters or without a space stays on one line.
    const int middle = int(shown.size()) / 2;
    int best = -1;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    }
    if (best < 0 || shown.size() < 9)
        return shown;
    return shown.left(best) + '\n' + shown.mid(best + 1);
}

void StyleLargeButton(QToolButton& button, const QString& text)
{
    button.setText(LargeCaption(text));
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button.setIconSize(QSize(32, 32));
    button.setFixedHeight(RibbonPanel::LargeButtonHeight);
    button.setMinimumWidth(44);
}

// Sets the same properties as StyleLargeButton, since a button switches between the two: the
// minimum width of 0, for one, undoes the 44. The icon must be in place beforehand, as it decides
// the button style.
void StyleSmallButton(QToolButton& button, const QString& text)
{
    button.setText(text);
    button.setToolButtonStyle(button.icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    button.setIconSize(QSize(16, 16));
    button.setFixedHeight(RibbonPanel::ElementHeight);
    button.setMinimumWidth(0);
}

// The rounded panel, and the band of its caption along the foot.
void PaintPanel(QWidget& panel, bool withCaption)
{
    const VisualManager::Colours& colours = VisualManager::GetColours();
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of one and a half pixels puts the centre of the one pixel border on half
    // coordinates, which keeps straight edges sharp under antialiasing. The border is drawn last,
    // so the caption band does not cover it.
    const QRectF frame = QRectF(panel.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 3, 3);
    painter.fillPath(outline, colours.panel);
    if (withCaption) {
        QPainterPath caption;
        caption.addRoundedRect(QRectF(frame.left(), frame.bottom() - 17, frame.width(), 17), 3, 3);
        painter.fillPath(caption, colours.panelCaption);
    }
    painter.setPen(colours.panelBorder);
    painter.drawPath(outline);
}

QLabel* MakeCaption(const QString& name)
{
    auto* caption = new QLabel(name);
    caption->setObjectName(QStringLiteral("ribbonPanelCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFixedHeight(CaptionHeight);
    return caption;
}

// The window under a collapsed panel's button that shows the panel as it is when large.
class PanelPopup : public QWidget {
public:
    // Qt::Popup makes this a window of its own despite the parent; the parent still owns it, so it
    // is destroyed with the panel.
    PanelPopup(QWidget* parent, std::function<void()> onHidden)
        : QWidget(parent, Qt::Popup)
        , onHidden(std::move(onHidden))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { PaintPanel(*this, true); }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        onHidden();
    }

private:
    std::function<void()> onHidden;
};

} // namespace

RibbonPanel::RibbonPanel(const QString& name, const QIcon& collapsedIcon, QWidget* parent)
    : QWidget(parent)
    , content(new QWidget)
    , caption(MakeCaption(name))
    , collapsedButton(new QToolButton)
    , popupCaption(MakeCaption(name))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(PanelMargins);
    outer->setSpacing(0);
    // The layout makes these widgets, created without a parent, children of the panel. Reshape
    // later relies on content being at index 0.
    outer->addWidget(content, 1);
    outer->addWidget(collapsedButton, 1, Qt::AlignCenter);
    outer->addWidget(caption);

    collapsedButton->setObjectName(QStringLiteral("ribbonCollapsedPanel"));
    collapsedButton->setIcon(collapsedIcon);
    StyleLargeButton(*collapsedButton, name);
    collapsedButton->hide();
    QObject::connect(collapsedButton, &QToolButton::clicked, this, [this] { ShowPopup(); });

    popup = new PanelPopup(this, [this] { RefreshUnderMouse(*collapsedButton); });
    auto* popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(PanelMargins);
    popupLayout->setSpacing(0);
    popupLayout->addWidget(popupCaption);
    Arrange(Size::Large);
}

// The element becomes a child of content and is owned by it. The panel's fixed width is not
// touched here, so SetSize has to follow even if the size stays the same.
void RibbonPanel::AddElement(QWidget* element, Placement placement)
{
    element->setParent(content);
    elements.push_back({element, placement, QString()});
    if (auto* button = qobject_cast<QAbstractButton*>(element)) {
        // Kept because the button's own text gains a line break when it is styled large; restyling
        // always starts from this unbroken text.
        elements.back().text = button->text();
        // A command chosen in the popup of a collapsed panel closes the popup.
        QObject::connect(button, &QAbstractButton::clicked, popup, &QWidget::hide);
    }
    ForgetWidths();
    // A collapsed panel arranges its content as large, since that is how the popup shows it.
    Arrange(size == Size::Collapsed ? Size::Large : size);
}

void RibbonPanel::SetSize(Size newSize)
{
    if (newSize != size)
        Reshape(newSize);
    // Also when the size stays: its width may have been measured again.
    setFixedWidth(WidthAt(size));
}

void RibbonPanel::Reshape(Size newSize)
{
    const bool wasCollapsed = size == Size::Collapsed;
    size = newSize;
    // Closed before content changes its parent, so an open popup is not emptied in front of the
    // user.
    popup->hide();
    auto* outer = static_cast<QVBoxLayout*>(layout());
    auto* popupLayout = static_cast<QVBoxLayout*>(popup->layout());
    if (size == Size::Collapsed) {
        Arrange(Size::Large);
        outer->removeWidget(content);
        popupLayout->insertWidget(0, content, 1); // makes the popup its parent
        // Qt hides a widget when its parent changes, so it needs an explicit show; inside the
        // closed popup it becomes visible when the popup opens.
        content->show();
        caption->hide();
        collapsedButton->show();
    } else {
        if (wasCollapsed) {
            popupLayout->removeWidget(content);
            outer->insertWidget(0, content, 1);
            content->show();
            collapsedButton->hide();
            caption->show();
        }
        Arrange(size);
    }
    update();
}

// A negative entry means not measured yet. Measuring an expanded shape rebuilds the layout twice,
// so the result is kept.
int RibbonPanel::WidthAt(Size shape)
{
    int& width = widths[size_t(shape)];
    if (width < 0)
        width = MeasureWidth(shape);
    return width;
}

int RibbonPanel::MeasureWidth(Size shape)
{
    const int margins = PanelMargins.left() + PanelMargins.right();
    if (shape == Size::Collapsed)
        return collapsedButton->sizeHint().width() + margins;
    // Size hints exist only for the arrangement in place, so the shape is really built, measured
    // and replaced by the current one. With content 120 wide and a caption of 90, the margins of 4
    // on both sides give 128. The collapsed width needs none of this, as it depends on the button
    // alone.
    Arrange(shape);
    const int width = std::max(content->sizeHint().width(), caption->sizeHint().width()) + margins;
    Arrange(size == Size::Collapsed ? Size::Large : size);
    return width;
}

// Large: a large button is a column of its own. Small: large buttons turn small and join
// the columns of small elements, and a separator between two of them goes, so they stack.
void RibbonPanel::Arrange(Size shape)
{
    // This must come before the next line: a widget that still has a layout does not accept
    // another.
    delete content->layout(); // the elements stay, only their places go
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(2);
    QVBoxLayout* column = nullptr;
    int rows = 0;
    // The stretch added here matches the one at the column's top, so a column with one or two rows
    // is centred vertically. Calling it with no open column does nothing.
    auto closeColumn = [&] {
        if (column)
            column->addStretch(1);
        column = nullptr;
        rows = 0;
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& element = elements[i];
        if (element.placement == Placement::Separator) {
            const bool dropped = IsDroppedSeparator(i, shape);
            // A dropped separator is in no layout and would stay visible at its old position
            // unless hidden; the same call shows it again in other shapes. The open column is left
            // open, so the buttons on both sides share it.
            element.widget->setHidden(dropped);
            if (!dropped) {
                closeColumn();
                columns->addWidget(element.widget, 0, Qt::AlignVCenter);
            }
            continue;
        }
        const bool large = element.placement == Placement::Large && shape == Size::Large;
        // Only tool buttons placed as large change their look between shapes; other elements keep
        // the style they came with.
        if (auto* button = qobject_cast<QToolButton*>(element.widget); button && element.placement == Placement::Large) {
            if (large)
                StyleLargeButton(*button, element.text);
            else
                StyleSmallButton(*button, element.text);
        }
        if (large) {
            closeColumn();
            columns->addWidget(element.widget, 0, Qt::AlignVCenter);
            continue;
        }
        // Four small elements in a row give a column of three and a column of one. In the small
        // shape, two former large buttons and a following small element fill one column.
        if (!column || rows == SmallRowsPerColumn) {
            closeColumn();
            column = new QVBoxLayout;
            column->setSpacing(0);
            column->addStretch(1);
            columns->addLayout(column);
        }
        column->addWidget(element.widget, 0, Qt::AlignLeft);
        ++rows;
    }
    closeColumn();
}

bool RibbonPanel::IsDroppedSeparator(size_t index, Size shape) const
{
    // The index checks come first, so a separator at either end is kept and no neighbour outside
    // the vector is read.
    return shape == Size::Small && index > 0 && index + 1 < elements.size()
        && elements[index - 1].placement == Placement::Large && elements[index + 1].placement == Placement::Large;
}

void RibbonPanel::ShowPopup()
{
    // The popup needs its final size now, because its width limits the position below.
    popup->adjustSize();
    QPoint at = collapsedButton->mapToGlobal(QPoint(0, collapsedButton->height()));
    // Keeps the popup on the screen horizontally: with a screen from 0 to 1919, a popup 300 wide
    // and the button at 1800, it opens at 1619. The left edge is applied last, so a popup wider
    // than the screen starts at the left and runs over on the right.
    if (const QScreen* screen = collapsedButton->screen())
        at.setX(std::max(screen->availableGeometry().left(), std::min(at.x(), screen->availableGeometry().right() - popup->width())));
    popup->move(at);
    popup->show();
}

void RibbonPanel::paintEvent(QPaintEvent*)
{
    // No caption band when collapsed, as the button already carries the panel's name.
    PaintPanel(*this, size != Size::Collapsed);
}

} // namespace fw
