#include "views/ViewCrossfade.h"

#include "platform/framework/Archive.h"
#include "compose/Differences.h"
#include "views/Workflow.h"
#include "compose/ToneMatch.h"

#include <opencv2/core.hpp>

CViewCrossfade::~CViewCrossfade()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewCrossfade == this)
        workflow->pViewCrossfade = nullptr;
}

void CViewCrossfade::ForgetMerge()
{
    if (ShowsMerge())
        keptStrokes = crossfadeControl.GetStrokes();
    crossfadeControl.ClearImage();
    alignedSecondary.release();
}

void CViewCrossfade::ForgetProject()
{
    ForgetMerge();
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
    if (archive.IsStoring())
        StoreStrokeList(archive, GetStrokes());
    else
        crossfadeControl.Serialize(archive);
}

void CViewCrossfade::LoadKeptStrokes(fw::Archive& archive)
{
    LoadStrokeList(archive, keptStrokes);
}

void CViewCrossfade::ShowMerge(const cv::Mat& primary, const cv::Mat& aligned, const cv::Mat& validity)
{
    std::vector<PeepholeStroke> strokes = GetStrokes();
    primaryCopy = primary;
    alignedSecondary = aligned;
    validityMask = validity;
    keptStrokes.clear();
    crossfadeControl.SetSourceImages(primary, PreviewSecondary(cv::Mat()), validity);
    SetStrokes(std::move(strokes));
}

void CViewCrossfade::ShowAlignment(const cv::Mat& aligned, const cv::Mat& validity)
{
    alignedSecondary = aligned;
    validityMask = validity;
    ShowPreviewSecondary();
}

void CViewCrossfade::SetMatchTones(bool on)
{
    if (on == matchTones)
        return;
    matchTones = on;
    ShowPreviewSecondary();
}

void CViewCrossfade::ShowPreviewSecondary()
{
    if (!crossfadeControl.HasImage())
        return;
    const cv::Mat secondary = SecondaryForPreview();
    crossfadeControl.ReplaceSecondaryImage(secondary);
    if (crossfadeControl.ShowsDifference())
        crossfadeControl.ShowDifference(compose::DifferenceImage(primaryCopy, secondary, validityMask));
}

bool CViewCrossfade::AddDifferencesToPeephole()
{
    if (!crossfadeControl.HasImage() || alignedSecondary.empty())
        return false;
    const cv::Mat regions = compose::FindDifferences(primaryCopy, alignedSecondary, validityMask);
    const cv::Mat& base = crossfadeControl.GetBaseMask();
    if (base.size() != regions.size()) {
        if (cv::countNonZero(regions) == 0)
            return false;
        crossfadeControl.SetBaseMask(regions);
        return true;
    }
    // A region only adds: grey the user loaded stays where no region covers it.
    cv::Mat combined = cv::max(base, regions);
    if (cv::countNonZero(combined != base) == 0)
        return false;
    crossfadeControl.SetBaseMask(combined);
    return true;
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
    if (!matchTones || alignedSecondary.empty())
        return alignedSecondary;
    return compose::MatchTones(primaryCopy, alignedSecondary, validityMask, peephole);
}
