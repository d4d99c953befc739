#pragma once
// What the ribbon's command handlers share: the workspaces they reach through the workflow
// state, and the rule "enabled in this step when this holds".

#include "platform/framework/CommandState.h"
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

} // namespace commands
