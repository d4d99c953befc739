#include "views/ViewCrossfade.h"

#include "views/Workflow.h"
#include "alignment/ToneMatch.h"

CViewCrossfade::~CViewCrossfade()
{
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewCrossfade == this)
        workflow->pViewCrossfade = nullptr;
}

void CViewCrossfade::ForgetMerge()
{
    crossfadeControl.ClearImage();
    alignedSecondary.release();
}

void CViewCrossfade::Serialize(fw::Archive& archive)
{
    crossfadeControl.Serialize(archive);
}

void CViewCrossfade::ShowMerge(const cv::Mat& primary, const cv::Mat& aligned, const cv::Mat& validity)
{
    primaryCopy = primary;
    alignedSecondary = aligned;
    validityMask = validity;
    // A new merge starts without strokes.
    crossfadeControl.SetSourceImages(primary, SecondaryForResult(cv::Mat()), validity);
}

void CViewCrossfade::SetMatchTones(bool on)
{
    if (on == matchTones)
        return;
    matchTones = on;
    if (crossfadeControl.HasImage())
        crossfadeControl.ReplaceSecondaryImage(SecondaryForPreview());
}

cv::Mat CViewCrossfade::SecondaryForPreview()
{
    return SecondaryForResult(crossfadeControl.HasStrokes() ? crossfadeControl.GetPeephole() : cv::Mat());
}

cv::Mat CViewCrossfade::SecondaryForResult(const cv::Mat& peephole) const
{
    if (!matchTones || alignedSecondary.empty())
        return alignedSecondary;
    return MatchTones(primaryCopy, alignedSecondary, validityMask, peephole);
}
