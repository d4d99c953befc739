#include "views/Workflow.h"

namespace {

CWorkflow* theWorkflow = nullptr;

} // namespace

CWorkflow::CWorkflow()
{
    theWorkflow = this;
}

CWorkflow::~CWorkflow()
{
    if (theWorkflow == this)
        theWorkflow = nullptr;
}

CWorkflow* CWorkflow::Get()
{
    return theWorkflow;
}
