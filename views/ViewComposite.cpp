#include "views/ViewComposite.h"

#include "views/Workflow.h"

void CViewComposite::ShowResult(compose::ComposeInputs newInputs, const compose::ResultRecipe& recipe)
{
    // The old result goes first: its pixels are not needed beside the new ones.
    ForgetResult();
    inputs = std::move(newInputs);
    result = compose::ComposeResult(inputs, recipe);
    // An export shows nothing: a 16-bit result's 8-bit copy for the screen would only add to its peak.
    if (!compositeControl.IsOffScreen())
        compositeControl.ShowResult(result.image);
}

void CViewComposite::Recompose(const compose::ResultRecipe& recipe)
{
    if (result.image.empty())
        return;
    result = compose::ComposeResult(inputs, recipe);
    compositeControl.ReplaceResult(result.image);
}

void CViewComposite::ForgetResult()
{
    compositeControl.ClearImage();
    result = {};
    inputs = {};
}

CViewComposite::~CViewComposite()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewComposite == this)
        workflow->pViewComposite = nullptr;
}
