#pragma once
// One panel of the ribbon's band: its elements in columns and its caption along the
// foot. A band too narrow for its panels shrinks them the usual ribbon way: a panel's
// large buttons become small ones stacked in columns, then the whole panel collapses
// into one button that opens the panel's content under it. The elements stay the same
// widgets in every size, so they keep their command, state and position.

#include <QIcon>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QToolButton;

namespace fw {

class RibbonPanel : public QWidget {
public:
    enum class Size { Large, Small, Collapsed };
    // How an element takes its place: a large button (a column of its own while the
    // panel is large), a small element (stacked three to a column) or a separator.
    enum class Placement { Large, Small, Separator };

    // Heights in pixels.
    static constexpr int ElementHeight = 22; // one row of small elements
    static constexpr int LargeButtonHeight = 70;

    RibbonPanel(const QString& name, const QIcon& collapsedIcon, QWidget* parent = nullptr);

    // Elements in their order; a large button is a QToolButton with its one-line text.
    void AddElement(QWidget* element, Placement placement);

    Size GetSize() const { return size; }
    void SetSize(Size newSize);
    // The width the panel takes at `size`, measured once until ForgetWidths.
    int WidthAt(Size size);
    // Texts, fonts or the look changed: widths are measured again.
    void ForgetWidths() { widths.fill(-1); }

    // The button standing for the collapsed panel; it opens the content.
    QToolButton* CollapsedButton() const { return collapsedButton; }
    // The window that shows the content of the collapsed panel (hidden until opened).
    QWidget* Popup() const { return popup; }
    void ShowPopup();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Element {
        QWidget* widget;
        Placement placement;
        QString text; // a button's text on one line
    };

    // Moves the content between the panel and the popup and arranges it for `newSize`.
    void Reshape(Size newSize);
    void Arrange(Size shape);
    bool IsDroppedSeparator(size_t index, Size shape) const;
    int MeasureWidth(Size shape);

    std::vector<Element> elements;
    QWidget* content;   // the columns of elements
    QLabel* caption;
    QToolButton* collapsedButton;
    QWidget* popup;     // holds `content` while collapsed
    QLabel* popupCaption;
    Size size = Size::Large;
    std::array<int, 3> widths{-1, -1, -1};
};

} // namespace fw
