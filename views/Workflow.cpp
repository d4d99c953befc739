#include "views/Workflow.h"

#include "platform/framework/FrameWindow.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/NativePath.h"


#include <initializer_list>

namespace {

CWorkflow* theWorkflow = nullptr;

} // namespace

CImageViewMarker& WorkflowSpaces::PrimaryControl() const
{
    return dualMarker.leftPane->markerControl;
}

CImageViewMarker& WorkflowSpaces::SecondaryControl() const
{
    return dualMarker.rightPane->markerControl;
}

CImageViewCrossfade& WorkflowSpaces::CrossfadeControl() const
{
    return crossfade->crossfadeControl;
}

CImageViewComposite& WorkflowSpaces::CompositeControl() const
{
    return composite->compositeControl;
}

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

std::optional<WorkflowSpaces> CWorkflow::FindWorkspaces() const
{
    if (!pViewDualMarker || !pViewDualMarker->leftPane || !pViewDualMarker->rightPane)
        return std::nullopt;
    return WorkflowSpaces{*pViewDualMarker, pViewCrossfade, pViewComposite, currentStep};
}

std::optional<WorkflowSpaces> CWorkflow::FindAllWorkspaces() const
{
    std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (spaces && !spaces->HasLaterSteps())
        return std::nullopt;
    return spaces;
}

fw::View* CWorkflow::WorkspaceOf(WorkflowStep step) const
{
    switch (step) {
    case StepMarking: return pViewDualMarker;
    case StepCrossfade: return pViewCrossfade;
    case StepComposite: return pViewComposite;
    }
    return nullptr;
}

void CWorkflow::SwitchToStep(WorkflowStep step)
{
    if (currentStep == step)
        return;
    fw::View* from = WorkspaceOf(currentStep);
    fw::View* to = WorkspaceOf(step);
    fw::FrameWindow* frame = to ? to->GetParentFrame() : nullptr;
    if (!from || !frame)
        return;
    // The frame lays out the child carrying the first pane id: hand it over.
    const UINT fromId = from->GetDlgCtrlID();
    const UINT toId = to->GetDlgCtrlID();
    from->SetDlgCtrlID(toId);
    to->SetDlgCtrlID(fromId);
    from->ShowWindow(SW_HIDE);
    to->ShowWindow(SW_SHOW);
    frame->SetActiveView(to, true);
    frame->RecalcLayout(true);
    to->InvalidateRect(nullptr, true);
    currentStep = step;
}

bool CWorkflow::MergeIntoCrossfade()
{
    const std::optional<WorkflowSpaces> spaces = FindAllWorkspaces();
    if (!spaces || !spaces->dualMarker.Merge())
        return false;
    const CViewDualMarker& dualMarker = spaces->dualMarker;
    spaces->crossfade->ShowMerge(dualMarker.primaryCopy, dualMarker.alignedSecondary, dualMarker.validityMask);
    return true;
}

void CWorkflow::ComposeResult()
{
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    spaces.composite->ShowResult({spaces.dualMarker.primaryCopy, spaces.crossfade->alignedSecondary,
                                  spaces.dualMarker.validityMask, spaces.CrossfadeControl().GetPeephole()},
                                 resultRecipe);
}

void CWorkflow::SetMatchTones(bool on)
{
    resultRecipe.matchTones = on;
    if (pViewCrossfade)
        pViewCrossfade->SetMatchTones(on);
}

void CWorkflow::RecomposeResult()
{
    if (const std::optional<WorkflowSpaces> spaces = FindAllWorkspaces())
        spaces->composite->Recompose(resultRecipe);
}

bool ResultWrite::Write(HRESULT* failure) const
{
    return CImageViewBase::SaveImageFile(image, path.c_str(), {&metadata, jpegQuality}, failure);
}

bool CWorkflow::SaveResult(const QString& path, int jpegQuality, HRESULT* failure)
{
    const std::optional<ResultWrite> write = PrepareResultWrite(path, jpegQuality, failure);
    return write && write->Write(failure);
}

std::optional<ResultWrite> CWorkflow::PrepareResultWrite(const QString& path, int jpegQuality, HRESULT* failure) const
{
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    // The result is made of the photos; written over one of them it would destroy its source.
    if (base::NamesOneOf(path, spaces.dualMarker.PhotoPaths())) {
        if (failure)
            *failure = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
        return std::nullopt;
    }
    return ResultWrite{spaces.composite->GetResult().image, base::NativePath(path).toStdString(),
        spaces.dualMarker.leftPane->metadata, jpegQuality};
}

void CWorkflow::KeepControlsOffScreen()
{
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    for (CImageViewBase* control : std::initializer_list<CImageViewBase*>{&spaces.PrimaryControl(),
             &spaces.SecondaryControl(), &spaces.CrossfadeControl(), &spaces.CompositeControl()})
        control->KeepOffScreen();
}

void CWorkflow::ForgetProject()
{
    // The first document is started before the crossfade and composite workspaces exist.
    if (pViewDualMarker)
        pViewDualMarker->ForgetProject();
    if (pViewCrossfade)
        pViewCrossfade->ForgetProject();
    if (pViewComposite)
        pViewComposite->ForgetResult();
}
