#pragma once
// Linked views of the marking step: while on, zooming or panning either marker control moves
// the other to the same part of the scene, through the homography of the marker pairs from
// four pairs on, by relative position before that.

#include "alignment/PairSearch.h"
#include "controls/LinkedView.h"

#include <functional>

class CImageViewMarker;

class CViewLink {
public:
    using PairSource = std::function<MarkerPairs()>;

    // Follows the views of `primary` and `secondary`, with the pairs `pairs` gives at each move.
    void Attach(CImageViewMarker& primary, CImageViewMarker& secondary, PairSource pairs);
    // Turning it on brings the secondary's view to the primary's.
    void SetOn(bool on);
    bool IsOn() const { return on; }

    // The mapping from the image pixels of one photo to those of the other, for the pairs.
    static imageview::Mapping PairMapping(const MarkerPairs& pairs, bool fromPrimary, const CImageViewMarker& from,
        const CImageViewMarker& to);

private:
    void Follow(CImageViewMarker& from, CImageViewMarker& to, bool fromPrimary);

    CImageViewMarker* primary = nullptr;
    CImageViewMarker* secondary = nullptr;
    PairSource pairs;
    bool on = false;
    bool following = false; // the other view's move, which must not move this one back
};
