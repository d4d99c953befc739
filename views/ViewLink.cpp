/*
 * Keeps the two marker views on the same part of the scene. Each control reports its view changes
 * to Follow, which maps the visible place through PairMapping and shows it in the other control.
 * Attach must come before SetOn has an effect, and both controls must outlive the link.
 */
#include "views/ViewLink.h"

#include "alignment/MergeFit.h"
#include "alignment/MergePairs.h"
#include "controls/ImageViewMarker.h"

#include <utility>

void CViewLink::Attach(CImageViewMarker& primaryControl, CImageViewMarker& secondaryControl, PairSource source)
{
    primary = &primaryControl;
    secondary = &secondaryControl;
    pairs = std::move(source);
    primary->SetViewChangedHandler([this] { Follow(*primary, *secondary, true); });
    secondary->SetViewChangedHandler([this] { Follow(*secondary, *primary, false); });
}

void CViewLink::SetOn(bool linked)
{
    on = linked;
    if (on && primary)
        Follow(*primary, *secondary, true);
}

imageview::Mapping CViewLink::PairMapping(const MarkerPairs& pairs, bool fromPrimary, const CImageViewMarker& from,
    const CImageViewMarker& to)
{
    if (pairs.primary.size() >= MergePairsNeeded) {
        // Secondary to primary, as Merge warps.
        cv::Mat homography = EstimateMergeHomography(pairs.primary, pairs.secondary);
        if (!homography.empty()) {
            // The estimate maps secondary to primary, so following from the primary needs the
            // inverse.
            if (fromPrimary)
                homography = homography.inv();
            imageview::Mapping mapping{};
            // Copied row by row: i = 5 reads row 1, column 2.
            for (int i = 0; i < 9; ++i)
                mapping[std::size_t(i)] = homography.at<double>(i / 3, i % 3);
            return mapping;
        }
    }
    return imageview::RelativeMapping(from.GetImageWidth(), from.GetImageHeight(), to.GetImageWidth(),
        to.GetImageHeight());
}

void CViewLink::Follow(CImageViewMarker& from, CImageViewMarker& to, bool fromPrimary)
{
    if (!on || following || !from.HasImage() || !to.HasImage())
        return;
    // ShowViewPlace can report a view change in turn; the flag makes that nested call return at
    // once.
    following = true;
    const imageview::Mapping mapping = PairMapping(pairs ? pairs() : MarkerPairs{}, fromPrimary, from, to);
    to.ShowViewPlace(imageview::MapViewPlace(from.GetViewPlace(), mapping));
    following = false;
}
