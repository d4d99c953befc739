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

    // The peephole strokes.
    void Serialize(fw::Archive& archive);

protected:
    CImageViewBase& HostedControl() override { return crossfadeControl; }
};
