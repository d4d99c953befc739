#pragma once
// A slider on the ribbon, found by its command id. A position change by the user
// sends the command; SetPos from the program does not.

#include "platform/framework/Constants.h"

#include <QSlider>

#include <functional>

namespace fw {

class RibbonSlider : public QSlider {
public:
    explicit RibbonSlider(UINT id, QWidget* parent = nullptr);

    UINT GetID() const { return id; }
    int GetPos() const { return value(); }
    void SetPos(int position, bool redraw = true);
    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return minimum(); }
    int GetRangeMax() const { return maximum(); }
    void Redraw() { update(); }

    // Called for every position the user gives the slider.
    void SetOnPositionChanged(std::function<void()> handler) { onPositionChanged = std::move(handler); }

private:
    UINT id;
    bool settingPosition = false;
    std::function<void()> onPositionChanged;
};

} // namespace fw
