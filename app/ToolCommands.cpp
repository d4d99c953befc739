#include "app/MainFrame.h"

#include "app/CommandRules.h"
#include "controls/BrushSize.h"
#include "platform/framework/Application.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"
#include "views/ViewCrossfade.h"

#include <cmath>

// The tools of the painting and checking steps: the brush size, its keys and its slider.
namespace {

using commands::EnableIn;
using commands::FindWorkspaces;

const QString BrushSizeEntry = QStringLiteral("BrushSize");

// The brush of the crossfade control becomes `size`; the slider shows it and the settings keep
// it (in whole client pixels).
void ApplyBrushSize(CMainFrame& frame, float size)
{
    CImageViewCrossfade& crossfade = FindWorkspaces()->CrossfadeControl();
    crossfade.SetBrushSize(size);
    if (auto* slider = frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BRUSH))
        slider->SetPos(imageview::BrushSliderPosition(crossfade.GetBrushSize()), true);
    fw::Application::Get()->WriteInt(BrushSizeEntry, int(std::lround(crossfade.GetBrushSize())));
}

float CurrentBrushSize()
{
    return FindWorkspaces()->CrossfadeControl().GetBrushSize();
}

} // namespace

void CMainFrame::BindToolCommands()
{
    OnCommand(ID_BTN_BRUSH_LARGER, [this] { ApplyBrushSize(*this, imageview::LargerBrush(CurrentBrushSize())); });
    OnUpdateCommand(ID_BTN_BRUSH_LARGER, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
    OnCommand(ID_BTN_BRUSH_SMALLER, [this] { ApplyBrushSize(*this, imageview::SmallerBrush(CurrentBrushSize())); });
    OnUpdateCommand(ID_BTN_BRUSH_SMALLER, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
    OnCommand(ID_SLD_BRUSH, [this] {
        if (auto* slider = ribbonBar.FindByID<fw::RibbonSlider>(ID_SLD_BRUSH))
            ApplyBrushSize(*this, imageview::BrushSizeAtPosition(slider->GetPos()));
    });
    OnUpdateCommand(ID_SLD_BRUSH, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
}

void CMainFrame::RestoreBrushSize()
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces || !spaces->crossfade)
        return;
    const int stored = fw::Application::Get()->GetInt(BrushSizeEntry, int(imageview::DefaultBrushSize));
    ApplyBrushSize(*this, float(stored));
}
