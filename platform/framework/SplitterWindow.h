#pragma once
// A static splitter of one row and several columns: each pane is a view created
// by class, and a divider between two columns can be dragged. Pane (0, c)
// carries window id AFX_IDW_PANE_FIRST + c.

#include "platform/framework/Window.h"

#include <vector>

namespace fw {

class SplitterWindow : public Window {
public:
    static constexpr int DividerWidth = 6; // pixels between two panes

    bool CreateStatic(QWidget* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
        UINT id = AFX_IDW_PANE_FIRST);
    bool CreateView(int row, int column, const RuntimeClass& viewClass, QSize initialSize,
        const CreateContext* context);
    QWidget* GetPane(int row, int column) const;
    static UINT IdFromRowCol(int row, int column) { return AFX_IDW_PANE_FIRST + UINT(row) * 16 + UINT(column); }

    int GetRowCount() const { return 1; }
    int GetColumnCount() const { return int(columns.size()); }
    // The column's wished width and the narrowest it may become.
    void SetColumnInfo(int column, int idealWidth, int minimumWidth);
    void GetColumnInfo(int column, int& currentWidth, int& minimumWidth) const;
    // Places the panes: every column but the last gets its ideal width (at least
    // its minimum), the last the rest.
    void RecalcLayout();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnLButtonUp(UINT flags, QPoint point) override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnCaptureChanged(Window* newCapture) override;

private:
    struct Column {
        QWidget* pane = nullptr;
        int idealWidth = 0;
        int minimumWidth = 0;
        int currentWidth = 0;
    };
    // The divider right of column `index` under `x`, or -1.
    int DividerAt(int x) const;

    std::vector<Column> columns;
    int draggedDivider = -1;
};

} // namespace fw
