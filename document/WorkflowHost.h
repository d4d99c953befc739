#pragma once
// What starting, reading and writing a project ask of the window that shows the workflow.
// The application object implements it (it knows the main frame) and hands it to the
// document it makes, so document/ does not depend on app/.

#include "compose/ResultRecipe.h"
#include "platform/gpu/d2d/D2D1.h"

class CWorkflowHost {
public:
    virtual ~CWorkflowHost() = default;

    // Redraws the main window and its visible workspace, if there is a main window.
    virtual void RefreshWorkspace() = 0;
    // Puts the crossfade slider at `position` (0 to 100).
    virtual void ShowCrossfadePosition(int position) = 0;
    // Shows `colour` (channels 0 to 1) as the colour of the marker colour button.
    virtual void ShowMarkerColour(const D2D1_COLOR_F& colour) = 0;
    // Shows the recipe's blur and edge on their sliders (the check states follow by themselves).
    virtual void ShowResultRecipe(const compose::ResultRecipe& recipe) = 0;
};
