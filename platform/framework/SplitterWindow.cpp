/*
 * Lays out one row of panes side by side and lets the user drag the dividers between them.
 * CreateStatic sets the number of columns and must come before CreateView, which fills one column
 * at a time. Dragging changes only a column's ideal width; RecalcLayout then turns ideal and
 * minimum widths into current widths, which DividerAt uses to find a divider.
 */
#include "platform/framework/SplitterWindow.h"

#include "platform/framework/View.h"

#include <algorithm>

namespace fw {

bool SplitterWindow::CreateStatic(QWidget* parent, int rows, int columnCount, DWORD style, UINT id)
{
    if (rows != 1 || columnCount < 1)
        return false;
    columns.assign(size_t(columnCount), Column());
    return Create({}, style, parent ? parent->rect() : QRect(), parent, id);
}

bool SplitterWindow::CreateView(int row, int column, const RuntimeClass& viewClass, QSize initialSize,
    const CreateContext* context)
{
    // A column takes one view; asking for a second in the same place fails and leaves the first.
    if (row != 0 || column < 0 || column >= GetColumnCount() || columns[size_t(column)].pane)
        return false;
    View* view = dynamic_cast<View*>(viewClass.CreateObject());
    if (!view)
        return false;
    if (!view->Create({}, WS_CHILD | WS_VISIBLE, QRect(QPoint(), initialSize), this, IdFromRowCol(row, column), context)) {
        delete view;
        return false;
    }
    Column& entry = columns[size_t(column)];
    entry.pane = view;
    entry.idealWidth = initialSize.width();
    RecalcLayout();
    return true;
}

QWidget* SplitterWindow::GetPane(int row, int column) const
{
    if (row != 0 || column < 0 || column >= GetColumnCount())
        return nullptr;
    return columns[size_t(column)].pane;
}

void SplitterWindow::SetColumnInfo(int column, int idealWidth, int minimumWidth)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // The panes keep their places until the next RecalcLayout.
    columns[size_t(column)].idealWidth = idealWidth;
    columns[size_t(column)].minimumWidth = minimumWidth;
}

void SplitterWindow::GetColumnInfo(int column, int& currentWidth, int& minimumWidth) const
{
    currentWidth = minimumWidth = 0;
    if (column < 0 || column >= GetColumnCount())
        return;
    currentWidth = columns[size_t(column)].currentWidth;
    minimumWidth = columns[size_t(column)].minimumWidth;
}

void SplitterWindow::RecalcLayout()
{
    int x = 0;
    const int last = GetColumnCount() - 1;
    for (int i = 0; i <= last; ++i) {
        Column& column = columns[size_t(i)];
        const int left = std::max(0, width() - x);
        // In a window 300 wide, a first column with ideal width 100 gets 100, and the last starts
        // at 106 with 194. At width 80 the first is cut to 80, even below its minimum, and the
        // last gets 0.
        column.currentWidth = i == last ? left : std::clamp(std::max(column.idealWidth, column.minimumWidth), 0, left);
        if (column.pane)
            column.pane->setGeometry(x, 0, column.currentWidth, height());
        x += column.currentWidth + DividerWidth;
    }
    update();
}

int SplitterWindow::DividerAt(int x) const
{
    int right = 0;
    for (int i = 0; i + 1 < GetColumnCount(); ++i) {
        right += columns[size_t(i)].currentWidth;
        if (x >= right && x < right + DividerWidth)
            return i;
        right += DividerWidth;
    }
    return -1;
}

void SplitterWindow::OnSize(UINT, int, int)
{
    RecalcLayout();
}

void SplitterWindow::OnLButtonDown(UINT, QPoint point)
{
    draggedDivider = DividerAt(point.x());
    if (draggedDivider >= 0)
        SetCapture();
}

void SplitterWindow::OnMouseMove(UINT, QPoint point)
{
    setCursor(draggedDivider >= 0 || DividerAt(point.x()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (draggedDivider < 0)
        return;
    int left = 0;
    for (int i = 0; i < draggedDivider; ++i)
        left += columns[size_t(i)].currentWidth + DividerWidth;
    // The pointer holds the middle of the divider: for a column starting at 106, x = 209 gives 209
    // - 106 - 3 = 100. RecalcLayout raises a result that is below the minimum.
    columns[size_t(draggedDivider)].idealWidth = std::max(0, point.x() - left - DividerWidth / 2);
    RecalcLayout();
}

void SplitterWindow::OnLButtonUp(UINT, QPoint)
{
    if (draggedDivider >= 0)
        ReleaseCapture();
}

void SplitterWindow::OnCaptureChanged(Window*)
{
    // OnLButtonUp does not clear the index itself; the drag ends here, when the capture changes.
    draggedDivider = -1;
}

} // namespace fw
