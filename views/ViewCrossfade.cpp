/*
 * Keeps a merge's images and the peephole strokes, and feeds the crossfade control the secondary
 * to preview, toned or plain. Strokes live in the control while it has an image and in the view
 * otherwise; reading and setting them goes through that one test. Changes of alignment, tone
 * matching or step lead to the same refresh, which also renews a difference being shown.
 */
#include "views/ViewCrossfade.h"

#include "platform/framework/Archive.h"
#include "compose/Differences.h"
#include "views/Workflow.h"
#include "compose/ToneMatch.h"


CViewCrossfade::~CViewCrossfade()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewCrossfade == this)
        workflow->pViewCrossfade = nullptr;
}

void CViewCrossfade::ForgetMerge()
{
    // The strokes are saved before the image is cleared, since afterwards the control no longer
    // counts as showing a merge. When nothing is shown, the strokes already kept must not be
    // overwritten.
    if (ShowsMerge())
        keptStrokes = crossfadeControl.GetStrokes();
    crossfadeControl.ClearImage();
    alignedSecondary.release();
}

void CViewCrossfade::ForgetProject()
{
    // This comes first because it may copy the control's strokes into the kept ones, which are
    // then cleared below.
    ForgetMerge();
    stepAway = false;
    keptStrokes.clear();
    crossfadeControl.SetBaseMask(cv::Mat());
}

bool CViewCrossfade::ShowsMerge()
{
    return crossfadeControl.HasImage();
}

const std::vector<PeepholeStroke>& CViewCrossfade::GetStrokes()
{
    return ShowsMerge() ? crossfadeControl.GetStrokes() : keptStrokes;
}

void CViewCrossfade::SetStrokes(std::vector<PeepholeStroke> strokes)
{
    if (ShowsMerge())
        crossfadeControl.SetStrokes(std::move(strokes));
    else
        keptStrokes = std::move(strokes);
}

void CViewCrossfade::Serialize(fw::Archive& archive)
{
    // Going through GetStrokes stores the strokes whether or not a merge is shown. Loading here
    // always fills the control; without a merge, LoadKeptStrokes is the one to call.
    if (archive.IsStoring())
        StoreStrokeList(archive, GetStrokes());
    else
        crossfadeControl.Serialize(archive);
}

void CViewCrossfade::LoadKeptStrokes(fw::Archive& archive)
{
    LoadStrokeList(archive, keptStrokes);
}

void CViewCrossfade::ShowMerge(const cv::Mat& primary, const cv::Mat& aligned, const cv::Mat& validity,
                               const cv::Mat& primaryShown)
{
    // A copy, not a reference: the kept strokes are cleared below, and setting the images can
    // change which list GetStrokes returns. The three images must also be stored before
    // PreviewSecondary reads them.
    std::vector<PeepholeStroke> strokes = GetStrokes();
    primaryCopy = primary;
    alignedSecondary = aligned;
    validityMask = validity;
    keptStrokes.clear();
    crossfadeControl.SetSourceImages(primaryShown.empty() ? primary : primaryShown, PreviewSecondary(cv::Mat()),
                                     validity);
    SetStrokes(std::move(strokes));
}

void CViewCrossfade::ShowAlignment(const cv::Mat& aligned, const cv::Mat& validity)
{
    alignedSecondary = aligned;
    validityMask = validity;
    // Regions found in the old alignment would outline what no longer differs.
    crossfadeControl.SetRegions(cv::Mat());
    ShowPreviewSecondary();
}

void CViewCrossfade::SetMatchTones(bool on)
{
    if (on == matchTones)
        return;
    matchTones = on;
    ShowPreviewSecondary();
}

void CViewCrossfade::SetStepAway(bool away)
{
    if (away == stepAway)
        return;
    stepAway = away;
    // Without tone matching the preview is the plain aligned secondary on or off the step, so
    // there is nothing to refresh.
    if (matchTones)
        ShowPreviewSecondary();
}

void CViewCrossfade::ShowPreviewSecondary()
{
    if (!crossfadeControl.HasImage())
        return;
    const cv::Mat secondary = SecondaryForPreview();
    crossfadeControl.ReplaceSecondaryImage(secondary);
    // The same secondary serves both, so a toned preview never sits beside a difference made from
    // the untoned image.
    if (crossfadeControl.ShowsDifference())
        crossfadeControl.ShowDifference(compose::DifferenceImage(primaryCopy, secondary, validityMask));
}

void CViewCrossfade::OutlineDifferences()
{
    // Differences are looked for in the aligned secondary as it is, even when the preview is
    // toned, unlike the Difference view.
    if (crossfadeControl.HasImage() && !alignedSecondary.empty())
        crossfadeControl.SetRegions(compose::FindDifferences(primaryCopy, alignedSecondary, validityMask));
}

void CViewCrossfade::ShowDifference(bool on)
{
    if (!on || !crossfadeControl.HasImage()) {
        crossfadeControl.ShowDifference(cv::Mat());
        return;
    }
    crossfadeControl.ShowDifference(compose::DifferenceImage(primaryCopy, SecondaryForPreview(), validityMask));
}

cv::Mat CViewCrossfade::SecondaryForPreview()
{
    return PreviewSecondary(crossfadeControl.HasPeephole() ? crossfadeControl.GetPeephole() : cv::Mat());
}

cv::Mat CViewCrossfade::PreviewSecondary(const cv::Mat& peephole) const
{
    // An export never shows the crossfade: a toned copy there would only add to its peak.
    if (!matchTones || alignedSecondary.empty() || stepAway || crossfadeControl.IsOffScreen())
        return alignedSecondary;
    // Returns a toned image for the preview alone; alignedSecondary keeps its own tones.
    return compose::MatchTones(primaryCopy, alignedSecondary, validityMask, peephole);
}
