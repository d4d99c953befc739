#pragma once
// The workflow state every command, the document and the workspaces share: the current
// step and the three workspaces, one per step, and the steps that move a project from one
// workspace to the next. The application object derives from CWorkflow (it is constructed
// first and lives longest); the workspaces and the commands reach it through
// CWorkflow::Get(). Living here rather than in app/ keeps views/ free of a dependency on
// the application.

#include "alignment/DisplacementField.h"
#include "compose/ResultRecipe.h"
#include "platform/base/SystemTypes.h"
#include "platform/gpu/imaging/ImagingOraWriter.h"
#include "platform/gpu/imaging/PhotoMetadata.h"

#include <QString>

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <optional>
#include <string>

class CImageViewComposite;
class CImageViewCrossfade;
class CImageViewMarker;
class CViewDualMarker;
class CViewCrossfade;
class CViewComposite;

namespace fw {
class View;
}

enum WorkflowStep : std::int32_t {
    StepMarking = 0,
    StepCrossfade = 1,
    StepComposite = 2,
};

// The workspaces of a workflow whose marking workspace has both panes. The marking
// workspace comes with the frame; the crossfade and composite ones are added after it.
struct WorkflowSpaces {
    CViewDualMarker& dualMarker;
    CViewCrossfade* crossfade; // null until start-up has added it
    CViewComposite* composite;
    WorkflowStep step; // the current step

    bool HasLaterSteps() const { return crossfade && composite; }
    CImageViewMarker& PrimaryControl() const;
    CImageViewMarker& SecondaryControl() const;
    // Only where HasLaterSteps holds: in the crossfade and composite steps it always does.
    CImageViewCrossfade& CrossfadeControl() const;
    CImageViewComposite& CompositeControl() const;
};

// A write of the composed result with everything it needs, the pixels shared: it touches no
// window or workspace, so it may run on a thread of its own.
struct ResultWrite {
    cv::Mat image;
    std::string path; // native bytes
    gpu::PhotoMetadata metadata; // the primary photo's profile, Exif and XMP
    int jpegQuality = 0;
    gpu::OpenRasterLayers layers; // what an OpenRaster result is made of

    // As SaveResult writes it.
    bool Write(HRESULT* failure) const;
};

class CWorkflow {
public:
    CWorkflow();
    virtual ~CWorkflow();
    CWorkflow(const CWorkflow&) = delete;
    CWorkflow& operator=(const CWorkflow&) = delete;

    // The one workflow state, or null before it is constructed and after it is destroyed.
    static CWorkflow* Get();

    // The workspaces, once the marking one has both panes.
    std::optional<WorkflowSpaces> FindWorkspaces() const;
    // The workspaces when all three exist: a project is the state of all of them.
    std::optional<WorkflowSpaces> FindAllWorkspaces() const;

    // Shows the workspace of `step` in place of the current one (nothing when it is current
    // or a workspace is missing).
    void SwitchToStep(WorkflowStep step);
    // Merges the marked pairs and hands the merge to the crossfade workspace, with
    // `alignPreview` aligned for the preview as AlignMergeForPreview does (a project read
    // aligns once its peephole is loaded). False, with the crossfade workspace unchanged, when
    // the pairs do not define an alignment.
    bool MergeIntoCrossfade(bool alignPreview = true);
    // Hands the crossfade workspace the shown merge aligned as the recipe says: locally
    // outside the peephole painted so far, or by the homography alone; nothing while the
    // controls are kept off screen. Why local alignment fell back to the homography, or None.
    DisplacementFailure AlignMergeForPreview();
    // Composes the peephole painted over the merge into the composite workspace, with the
    // project's recipe: the merge aligned locally outside that peephole first when the recipe
    // asks (the crossfade's preview then shows that alignment too). Why local alignment fell
    // back, or None.
    DisplacementFailure ComposeResult();
    // True once after local alignment fell back to the homography since the last merge:
    // the user is told once, not at every Show result.
    bool TakeFallbackToTell();
    // Match tones for the result and the crossfade's preview.
    void SetMatchTones(bool on);
    // Local alignment for the result and the crossfade's preview, which is aligned again
    // (a wait on large photos); why it fell back, or None.
    DisplacementFailure SetAlignLocally(bool on);
    // The recipe changed: a shown result is composed again from the same merge and peephole.
    void RecomposeResult();
    // Saves the composed result to `path` with the primary photo's metadata, a JPEG at
    // `jpegQuality`; on failure `failure` tells why.
    bool SaveResult(const QString& path, int jpegQuality, HRESULT* failure);
    // SaveResult as a value that may be written on another thread; nothing, with `failure`
    // set, when the result must not be written to `path`.
    std::optional<ResultWrite> PrepareResultWrite(const QString& path, int jpegQuality, HRESULT* failure) const;
    // Every workspace forgets its images, markers, merge and result.
    void ForgetProject();
    // No control draws on screen from now on: an export only writes the result.
    void KeepControlsOffScreen();

    WorkflowStep currentStep = StepMarking;
    // How the project's result is made.
    compose::ResultRecipe resultRecipe = compose::ClassicRecipe;
    // Not owners: the windows belong to the main frame and die with it.
    CViewDualMarker* pViewDualMarker = nullptr; // set by that workspace's constructor
    CViewCrossfade* pViewCrossfade = nullptr;   // set at start-up
    CViewComposite* pViewComposite = nullptr;   // set at start-up

private:
    fw::View* WorkspaceOf(WorkflowStep step) const;
    // The shown merge aligned as the recipe says, outside `peephole`, into `aligned` and
    // `validity`, and handed to the crossfade workspace.
    DisplacementFailure AlignMerge(const WorkflowSpaces& spaces, const cv::Mat& peephole, cv::Mat& aligned,
                                   cv::Mat& validity);

    bool fallbackToTell = false;
    bool fallbackTold = false;
    bool previewOnScreen = true;
};
