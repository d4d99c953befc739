#pragma once
// The workflow state every command, the document and the workspaces share: the current
// step and the three workspaces, one per step. The application object derives from
// CWorkflow (it is constructed first and lives longest); the workspaces and the commands
// reach it through CWorkflow::Get(). Living here rather than in app/ keeps views/ free of
// a dependency on the application.

#include <cstdint>

class CViewDualMarker;
class CViewCrossfade;
class CViewComposite;

enum WorkflowStep : std::int32_t {
    StepMarking = 0,
    StepCrossfade = 1,
    StepComposite = 2,
};

class CWorkflow {
public:
    CWorkflow();
    virtual ~CWorkflow();
    CWorkflow(const CWorkflow&) = delete;
    CWorkflow& operator=(const CWorkflow&) = delete;

    // The one workflow state, or null before it is constructed and after it is destroyed.
    static CWorkflow* Get();

    WorkflowStep currentStep = StepMarking;
    // Not owners: the windows belong to the main frame and die with it.
    CViewDualMarker* pViewDualMarker = nullptr; // set by that workspace's constructor
    CViewCrossfade* pViewCrossfade = nullptr;   // set at start-up
    CViewComposite* pViewComposite = nullptr;   // set at start-up
};
