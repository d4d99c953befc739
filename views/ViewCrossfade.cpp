#include "views/ViewCrossfade.h"

#include "views/Workflow.h"

CViewCrossfade::~CViewCrossfade()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewCrossfade == this)
        workflow->pViewCrossfade = nullptr;
}

void CViewCrossfade::Serialize(fw::Archive& archive)
{
    crossfadeControl.Serialize(archive);
}
