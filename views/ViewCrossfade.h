#pragma once
// The workspace of the crossfade step: the crossfade control, where the user paints the
// peephole, and the merge's aligned secondary image that Show result composes from.
//
// The peephole's strokes are in pixels of the primary photo, so they outlive a merge: a new
// merge of the same primary shows them again. While no merge is shown the workspace keeps
// them itself (a project that could not merge, a merge set aside when a photo changed).

#include "controls/ImageViewCrossfade.h"
#include "views/SingleControlView.h"

#include <opencv2/core/mat.hpp>

namespace fw {
class Archive;
}

class CViewCrossfade : public CSingleControlView {
public:
    ~CViewCrossfade() override;

    CImageViewCrossfade crossfadeControl;
    cv::Mat alignedSecondary; // shares the pixels of the last merge's result

    // Shows a merge's primary copy, aligned secondary and validity mask in the crossfade
    // control, the secondary fitted to the primary when matching tones, with the peephole's
    // strokes; keeps all three images (their pixels shared). `primaryShown` is the 8-bit copy
    // of a 16-bit primary that the marker control shows, shared instead of made again; empty
    // for the primary itself.
    void ShowMerge(const cv::Mat& primary, const cv::Mat& aligned, const cv::Mat& validity,
                   const cv::Mat& primaryShown = cv::Mat());
    // Another alignment of the shown merge (local, or the homography's again) takes the
    // place of the kept aligned secondary and validity mask and of the secondary the control
    // shows; peephole, fade and view stay, outlined regions go.
    void ShowAlignment(const cv::Mat& aligned, const cv::Mat& validity);
    // Turns tone matching of the preview on or off. A shown merge gets the secondary that
    // goes with it; peephole, fade and view stay.
    void SetMatchTones(bool on);
    bool IsMatchingTones() const { return matchTones; }
    // While the step is away (Show result went on to the result), the control shows the
    // aligned secondary as it is: a toned copy nobody sees would only add to the session's
    // peak. Back on the step, the preview is toned again, fitted outside the strokes so far.
    void SetStepAway(bool away);
    // The Difference view of the shown merge, after tone matching when it is on; it follows
    // tone matching and alignment changes until turned off.
    void ShowDifference(bool on);

    // Outlines the regions where the shown merge's photos differ (moving people and things of
    // either) on the control, for clicks to add to the peephole; nothing without a merge.
    void OutlineDifferences();
    // The photos changed: the control shows nothing and the aligned secondary goes; the
    // strokes stay for the next merge.
    void ForgetMerge();
    // The merge, its strokes and the base mask go.
    void ForgetProject();

    // The peephole's strokes, shown by a merge or kept for the next one.
    const std::vector<PeepholeStroke>& GetStrokes();
    void SetStrokes(std::vector<PeepholeStroke> strokes);
    // Storing: the strokes. Loading: appends the strokes read to those a merge shows.
    void Serialize(fw::Archive& archive);
    // Loading without a merge: the strokes read are kept for the next one.
    void LoadKeptStrokes(fw::Archive& archive);

protected:
    CImageViewBase& HostedControl() override { return crossfadeControl; }

private:
    bool ShowsMerge();
    // The secondary the preview shows: fitted outside `peephole` when matching tones.
    cv::Mat PreviewSecondary(const cv::Mat& peephole) const;
    // The same, fitted outside the strokes painted so far.
    cv::Mat SecondaryForPreview();
    // The control shows SecondaryForPreview (and its difference, when shown).
    void ShowPreviewSecondary();

    bool matchTones = false;
    bool stepAway = false;
    // The strokes while the control shows no merge.
    std::vector<PeepholeStroke> keptStrokes;
    cv::Mat primaryCopy;
    cv::Mat validityMask;
};
