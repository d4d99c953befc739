#pragma once
// What the ribbon's command handlers share: the workspaces they reach through the workflow
// state, and the rule "enabled in this step when this holds".

#include "document/FotoweldDoc.h"
#include "platform/framework/CommandState.h"
#include "platform/framework/FrameWindow.h"
#include "views/Workflow.h"

#include <optional>

namespace commands {

// Commands run only while their workspaces exist, so the workflow does.
inline CWorkflow& Workflow()
{
    return *CWorkflow::Get();
}

inline std::optional<WorkflowSpaces> FindWorkspaces()
{
    const CWorkflow* workflow = CWorkflow::Get();
    return workflow ? workflow->FindWorkspaces() : std::nullopt;
}

// Enabled in `step` when `condition` holds for the workspaces.
template <class Condition>
void EnableIn(fw::CommandState* state, WorkflowStep step, Condition condition)
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    state->Enable(spaces && spaces->step == step && condition(*spaces));
}

inline void EnableIn(fw::CommandState* state, WorkflowStep step)
{
    EnableIn(state, step, [](const WorkflowSpaces&) { return true; });
}

// The project document, when the frame shows one (a frame may show another document).
inline CFotoweldDoc* Project(fw::FrameWindow& frame)
{
    return dynamic_cast<CFotoweldDoc*>(frame.GetActiveDocument());
}

// One step of the project's history named `editName` (see CFotoweldDoc::RecordEdit).
inline void RecordEdit(fw::FrameWindow& frame, const char* editName, const QString& run = QString())
{
    if (CFotoweldDoc* project = Project(frame))
        project->RecordEdit(editName, run);
}

} // namespace commands
