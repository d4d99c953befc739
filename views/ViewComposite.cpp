#include "views/ViewComposite.h"

#include "views/Workflow.h"

void CViewComposite::ForgetResult()
{
    compositeControl.ClearImage();
}

CViewComposite::~CViewComposite()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewComposite == this)
        workflow->pViewComposite = nullptr;
}
