#pragma once
// The workspace of the crossfade step: the crossfade control, where the user paints the
// peephole, and the merge's aligned secondary image that Show result composes from.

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
    // control, the secondary fitted to the primary when matching tones; keeps all three
    // (their pixels shared).
    void ShowMerge(const cv::Mat& primary, const cv::Mat& aligned, const cv::Mat& validity);
    // Turns tone matching on or off. A shown merge gets the secondary that goes with it;
    // peephole, fade and view stay.
    void SetMatchTones(bool on);
    bool IsMatchingTones() const { return matchTones; }
    // What Show result blends in: the aligned secondary, fitted to the primary outside
    // `peephole` when matching tones.
    cv::Mat SecondaryForResult(const cv::Mat& peephole) const;

    // Forgets the merge: the control shows nothing and the aligned secondary goes.
    void ForgetMerge();

    // The peephole strokes.
    void Serialize(fw::Archive& archive);

protected:
    CImageViewBase& HostedControl() override { return crossfadeControl; }

private:
    // The secondary the preview shows: fitted outside the strokes painted so far.
    cv::Mat SecondaryForPreview();

    bool matchTones = false;
    cv::Mat primaryCopy;
    cv::Mat validityMask;
};
