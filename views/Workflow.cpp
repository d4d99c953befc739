/*
 * Carries the work from marking through crossfade to the composed result. The views register in
 * its pointers, and FindWorkspaces or FindAllWorkspaces checks these before a command uses them.
 * MergeIntoCrossfade merges the marked photos and shows the preview, ComposeResult blends the same
 * merge into the result, and SaveResult writes that out. The recipe is shared by preview and
 * result, and two flags record whether a failed local alignment still has to be told.
 */
#include "views/Workflow.h"

#include "platform/framework/FrameWindow.h"
#include "platform/framework/WaitCursor.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"
#include "platform/base/NativePath.h"
#include "controls/ImageFileType.h"


#include <initializer_list>

namespace {

// The workflow constructed last; null before the first and after that one is destroyed.
CWorkflow* theWorkflow = nullptr;

} // namespace

// Dereferences the pane unchecked: FindWorkspaces hands out this struct only when both panes
// exist.
CImageViewMarker& WorkflowSpaces::PrimaryControl() const
{
    return dualMarker.leftPane->markerControl;
}

CImageViewMarker& WorkflowSpaces::SecondaryControl() const
{
    return dualMarker.rightPane->markerControl;
}

// The crossfade pointer may be null in what FindWorkspaces returns, so this needs spaces from
// FindAllWorkspaces. The same holds for CompositeControl.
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
    // The two later workspaces are passed on as they are, null if not yet created.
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
    // Done before the early return below, because ComposeResult marks the crossfade as away while
    // it may still be the current step. If no switch followed, asking for the crossfade again has
    // to bring its preview back.
    if (step == StepCrossfade && pViewCrossfade)
        pViewCrossfade->SetStepAway(false);
    if (currentStep == step)
        return;
    fw::View* from = WorkspaceOf(currentStep);
    fw::View* to = WorkspaceOf(step);
    fw::FrameWindow* frame = to ? to->GetParentFrame() : nullptr;
    // Without a workspace to leave or a frame to lay out, the current step stays as it was.
    if (!from || !frame)
        return;
    // The frame lays out the child carrying the first pane id: hand it over.
    const UINT fromId = from->GetDlgCtrlID();
    const UINT toId = to->GetDlgCtrlID();
    // The ids are exchanged, not just assigned, so that each workspace keeps a distinct one and a
    // later switch can swap them back.
    from->SetDlgCtrlID(toId);
    to->SetDlgCtrlID(fromId);
    from->ShowWindow(SW_HIDE);
    to->ShowWindow(SW_SHOW);
    frame->SetActiveView(to, true);
    frame->RecalcLayout(true);
    to->InvalidateRect(nullptr, true);
    currentStep = step;
}

bool CWorkflow::MergeIntoCrossfade(bool alignPreview)
{
    const std::optional<WorkflowSpaces> spaces = FindAllWorkspaces();
    if (!spaces || !spaces->dualMarker.Merge())
        return false;
    const CViewDualMarker& dualMarker = spaces->dualMarker;
    spaces->crossfade->ShowMerge(dualMarker.primaryCopy, dualMarker.alignedSecondary, dualMarker.validityMask,
                                 dualMarker.leftPane->shown);
    // A new merge starts afresh: a fallback told for the previous one may be told again.
    fallbackToTell = false;
    fallbackTold = false;
    if (alignPreview && resultRecipe.localAlignment)
        AlignMergeForPreview();
    return true;
}

DisplacementFailure CWorkflow::AlignMerge(const WorkflowSpaces& spaces, const cv::Mat& peephole, cv::Mat& aligned,
                                          cv::Mat& validity)
{
    const CViewDualMarker& merge = spaces.dualMarker;
    // Starts from the plain homography result, which is what gets shown when local alignment is
    // off or the merge is empty.
    aligned = merge.alignedSecondary;
    validity = merge.validityMask;
    DisplacementFailure failure = DisplacementFailure::None;
    if (resultRecipe.localAlignment && !aligned.empty()) {
        fw::WaitCursor wait;
        failure = AlignLocally(merge.MergedPhotos(), peephole, aligned, validity);
    }
    // Preview and result can both fail on the same merge; once the fallback has been told, a
    // second failure does not raise it again.
    if (failure != DisplacementFailure::None && !fallbackTold)
        fallbackToTell = true;
    spaces.crossfade->ShowAlignment(aligned, validity);
    return failure;
}

DisplacementFailure CWorkflow::AlignMergeForPreview()
{
    // Unseen, the preview needs no local alignment: Show result aligns for the result.
    const std::optional<WorkflowSpaces> spaces = FindAllWorkspaces();
    if (!spaces || !previewOnScreen)
        return DisplacementFailure::None;
    CImageViewCrossfade& control = spaces->CrossfadeControl();
    cv::Mat aligned;
    cv::Mat validity;
    // Without a peephole an empty matrix is passed.
    return AlignMerge(*spaces, control.HasPeephole() ? control.GetPeephole() : cv::Mat(), aligned, validity);
}

DisplacementFailure CWorkflow::ComposeResult()
{
    // Dereferenced without a test, so callers must make sure that all workspaces exist and a merge
    // has been made.
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    // The result takes the crossfade's place on screen; its toned preview goes before the result
    // is made beside it.
    spaces.crossfade->SetStepAway(true);
    // Filled with the plain merge first; with local alignment on, AlignMerge overwrites the
    // secondary and validity entries through its reference parameters.
    compose::ComposeInputs inputs{spaces.dualMarker.primaryCopy, spaces.dualMarker.alignedSecondary,
                                  spaces.dualMarker.validityMask, spaces.CrossfadeControl().GetPeephole()};
    const DisplacementFailure failure = resultRecipe.localAlignment
        ? AlignMerge(spaces, inputs.peephole, inputs.secondary, inputs.validity)
        : DisplacementFailure::None;
    spaces.composite->ShowResult(std::move(inputs), resultRecipe);
    return failure;
}

// Answers true once per merge at most: the first call after a failure moves the flag from to-tell
// to told, and the next returns false until MergeIntoCrossfade resets both.
bool CWorkflow::TakeFallbackToTell()
{
    if (!fallbackToTell)
        return false;
    fallbackToTell = false;
    fallbackTold = true;
    return true;
}

void CWorkflow::SetMatchTones(bool on)
{
    // Stored even without a crossfade view, since the composed result reads it from the recipe.
    resultRecipe.matchTones = on;
    if (pViewCrossfade)
        pViewCrossfade->SetMatchTones(on);
}

DisplacementFailure CWorkflow::SetAlignLocally(bool on)
{
    resultRecipe.localAlignment = on;
    // When switched off, this still runs AlignMerge, which puts the plain merge back on screen.
    return AlignMergeForPreview();
}

void CWorkflow::RecomposeResult()
{
    if (const std::optional<WorkflowSpaces> spaces = FindAllWorkspaces())
        spaces->composite->Recompose(resultRecipe);
}

bool ResultWrite::Write(HRESULT* failure) const
{
    // Works from the members alone, so no workspace is consulted once the write has been prepared.
    return CImageViewBase::SaveImageFile(image, path.c_str(), {&metadata, jpegQuality, &layers}, failure);
}

bool CWorkflow::SaveResult(const QString& path, int jpegQuality, HRESULT* failure)
{
    const std::optional<ResultWrite> write = PrepareResultWrite(path, jpegQuality, failure);
    // A refused path leaves no write; the reason is then already in failure.
    return write && write->Write(failure);
}

std::optional<ResultWrite> CWorkflow::PrepareResultWrite(const QString& path, int jpegQuality, HRESULT* failure) const
{
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    // Tested before the result is gathered, so a refused path costs no toned copy.
    if (const HRESULT refused = spaces.dualMarker.OutputRefusal(path); FAILED(refused)) {
        if (failure)
            *failure = refused;
        return std::nullopt;
    }
    const compose::ComposedResult& result = spaces.composite->GetResult();
    // An OpenRaster result keeps the merge as layers: the primary under the secondary as the
    // result blended it, the weights of the blend as its alpha. Only it needs the secondary's
    // toned copy, so no other save holds one.
    const std::string nativePath = base::NativePath(path).toStdString();
    const bool layered = imageview::ImageFileTypeFromName(nativePath) == imageview::ImageFileType::OpenRaster;
    return ResultWrite{result.image, nativePath, spaces.dualMarker.leftPane->metadata, jpegQuality,
        layered ? gpu::OpenRasterLayers{spaces.dualMarker.primaryCopy, spaces.composite->BlendedSecondary(), result.mask}
                : gpu::OpenRasterLayers{}};
}

void CWorkflow::KeepControlsOffScreen()
{
    const WorkflowSpaces spaces = *FindAllWorkspaces();
    for (CImageViewBase* control : std::initializer_list<CImageViewBase*>{&spaces.PrimaryControl(),
             &spaces.SecondaryControl(), &spaces.CrossfadeControl(), &spaces.CompositeControl()})
        control->KeepOffScreen();
    // From here on AlignMergeForPreview returns at once, and local alignment runs only for the
    // result.
    previewOnScreen = false;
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
