#include "app/MainFrame.h"

#include "app/CommandRules.h"
#include "controls/BrushSize.h"
#include "platform/framework/Application.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/WaitCursor.h"
#include "res/Resource.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"

#include <cmath>
#include <iterator>

// The tools of the marking, painting and checking steps: the nudge keys, linked views, the
// brush size with its keys and slider, the Difference view and Find differences.
namespace {

using commands::EnableIn;
using commands::FindWorkspaces;
using commands::RecordEdit;

// Arrow keys move by a pixel, with Shift by a tenth; in the order of the command ids.
struct Nudge {
    float dx;
    float dy;
};
constexpr Nudge Nudges[] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f},
    {-0.1f, 0.0f}, {0.1f, 0.0f}, {0.0f, -0.1f}, {0.0f, 0.1f}};
static_assert(std::size(Nudges) == ID_BTN_NUDGE_LAST - ID_BTN_NUDGE_FIRST + 1);

// The marker control of the pane the user works in (the pointer made it active), else the
// primary's.
CImageViewMarker& NudgedControl(CMainFrame& frame, const WorkflowSpaces& spaces)
{
    return frame.GetActiveView() == spaces.dualMarker.rightPane ? spaces.SecondaryControl() : spaces.PrimaryControl();
}

// A run of nudges of one marker is one step of the history.
void NudgeMarker(CMainFrame& frame, UINT id)
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    CImageViewMarker& control = NudgedControl(frame, spaces);
    const Nudge nudge = Nudges[id - ID_BTN_NUDGE_FIRST];
    if (!control.NudgeSelectedMarker(nudge.dx, nudge.dy))
        return;
    const QString run = QStringLiteral("nudge %1 %2")
                            .arg(&control == &spaces.SecondaryControl() ? 1 : 0)
                            .arg(control.GetSelectedMarker());
    RecordEdit(frame, "Nudge marker", run);
}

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
    OnCommandRange(ID_BTN_NUDGE_FIRST, ID_BTN_NUDGE_LAST, [this](UINT id) { NudgeMarker(*this, id); });
    OnUpdateCommandRange(ID_BTN_NUDGE_FIRST, ID_BTN_NUDGE_LAST, [this](fw::CommandState* state) {
        EnableIn(state, StepMarking, [this](const WorkflowSpaces& spaces) {
            return spaces.dualMarker.BothImagesShown() && NudgedControl(*this, spaces).GetSelectedMarker() >= 0;
        });
    });
    OnCommand(ID_BTN_LINK_VIEWS, [] {
        CViewLink& link = FindWorkspaces()->dualMarker.viewLink;
        link.SetOn(!link.IsOn());
    });
    OnUpdateCommand(ID_BTN_LINK_VIEWS, [](fw::CommandState* state) {
        EnableIn(state, StepMarking);
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        state->SetCheck(spaces && spaces->dualMarker.viewLink.IsOn() ? 1 : 0);
    });
    OnCommand(ID_BTN_DIFFERENCE, [] {
        const WorkflowSpaces spaces = *FindWorkspaces();
        fw::WaitCursor wait;
        spaces.crossfade->ShowDifference(!spaces.CrossfadeControl().ShowsDifference());
    });
    OnUpdateCommand(ID_BTN_DIFFERENCE, [](fw::CommandState* state) {
        EnableIn(state, StepCrossfade);
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        state->SetCheck(spaces && spaces->HasLaterSteps() && spaces->CrossfadeControl().ShowsDifference() ? 1 : 0);
    });
    // Only outlines: each region a click adds is its own step of the history.
    OnCommand(ID_BTN_FIND_DIFFERENCES, [] {
        fw::WaitCursor wait;
        FindWorkspaces()->crossfade->OutlineDifferences();
    });
    OnUpdateCommand(ID_BTN_FIND_DIFFERENCES, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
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
