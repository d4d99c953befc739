#pragma once
// What starting, reading and writing a project ask of the window that shows the workflow.
// The application object implements it (it knows the main frame); the document finds it
// through the application, so document/ does not depend on app/.

#include "platform/gpu/d2d/D2D1.h"
#include "views/Workflow.h"

class CWorkflowHost {
public:
    virtual ~CWorkflowHost() = default;

    // Shows the workspace of `step` (nothing when it is the current one).
    virtual void SwitchToStep(WorkflowStep step) = 0;
    // Redraws the main window and its visible workspace, if there is a main window.
    virtual void RefreshWorkspace() = 0;
    // Puts the crossfade slider at `position` (0 to 100).
    virtual void ShowCrossfadePosition(int position) = 0;
    // Shows `colour` (channels 0 to 1) as the colour of the marker colour button.
    virtual void ShowMarkerColour(const D2D1_COLOR_F& colour) = 0;
};
