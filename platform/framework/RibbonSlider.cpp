/*
 * Runs the handler when a horizontal slider's value changes, except through SetPos or SetRange,
 * which raise a flag while they work.
 */
#include "platform/framework/RibbonSlider.h"

namespace fw {

RibbonSlider::RibbonSlider(UINT id, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , id(id)
{
    QObject::connect(this, &QSlider::valueChanged, this, [this] {
        if (!settingPosition && onPositionChanged)
            onPositionChanged();
    });
}

void RibbonSlider::SetPos(int position, bool redraw)
{
    settingPosition = true;
    setValue(position);
    settingPosition = false;
    if (redraw)
        update();
}

void RibbonSlider::SetRange(int minimumPosition, int maximumPosition)
{
    // A new range can clamp the value, which also emits valueChanged.
    settingPosition = true;
    setRange(minimumPosition, maximumPosition);
    settingPosition = false;
}

} // namespace fw
