#pragma once
// The workspace of the marking step: the primary image (left pane) and the secondary image
// (right pane) side by side in a splitter, their marker controls linked as partners. It
// merges them through the alignment and keeps the alignment's results, which the Merge
// command and project loading hand on right after Merge returns.

#include "platform/framework/SplitterWindow.h"
#include "platform/framework/View.h"

#include "controls/PairLabel.h"
#include "alignment/LocalAlignment.h"
#include "alignment/PairSearch.h"
#include "views/ViewLink.h"

#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <optional>
#include <vector>

class CViewMarker;

// What choosing a photo for a pane did.
enum class PhotoChoice {
    None,     // cancelled, or the file could not be read: nothing changed
    Linked,   // the pane had no photo (never chosen, or missing): its markers stay
    Reread,   // the pane's own file again: its markers stay
    Replaced, // another photo took the place of the pane's: every pair went
};

namespace fw {
class Archive;
}

class CViewDualMarker : public fw::View {
public:
    static constexpr UINT SplitterId = 123;

    // Registers itself as the workflow's marking workspace.
    CViewDualMarker();
    ~CViewDualMarker() override;

    // Aligns the secondary image onto the primary from the marker pairs. False (results
    // empty, reason logged) when the pairs define no alignment. Callers check CanMerge first.
    bool Merge();
    // Both images are shown and the two marker lists hold the same number of pairs, at
    // least MergePairsNeeded.
    bool CanMerge();
    // Both images are shown and the primary control holds a marker.
    bool HasMarkers();
    // Both marker controls show an image.
    bool BothImagesShown();
    // The paths of the two photos (empty for a pane without one): what a save must never
    // write over.
    QStringList PhotoPaths() const;
    // ERROR_SHARING_VIOLATION when `path` names one of the photos (a result or a mask made of
    // them would destroy its source), else S_OK.
    HRESULT OutputRefusal(const QString& path) const;
    // The marker pairs of both panes: element i of each list is pair i.
    MarkerPairs GetMarkerPairs() const;
    // Replaces the marker lists of both panes at once, unselected, and redraws them. Every
    // command that changes many pairs goes through here.
    void SetMarkerPairs(const MarkerPairs& pairs);
    // Adds pairs found in the two images (up to 12, spread over their overlap) after those
    // placed. Adds nothing and returns why when no reliable mapping exists.
    PairSearchFailure FindPairs();
    // Places each secondary marker to a fraction of a pixel; returns the indexes of the pairs
    // that could not be matched and stay where they were. Callers check CanMerge first.
    std::vector<int> RefinePairs();
    // Each pair's error under the mapping Merge would compute; nothing without CanMerge or
    // when the pairs define no mapping. Kept until the pairs change.
    const std::optional<PairErrors>& CurrentPairErrors();

    // Both controls lose image and markers, and the alignment results go; the panes keep
    // their paths and decoded images.
    void ResetWorkspace();
    // ResetWorkspace, and the panes forget their paths and decoded images too.
    void ForgetProject();
    // Asks for an image file and shows it in `pane`. Only a file that can be read changes
    // anything; an unreadable one is told to the user. A photo that replaces the pane's
    // discards every pair; the pane's markers stay when it had no photo (a relink) or its
    // own file is read again.
    PhotoChoice OpenImage(CViewMarker* pane);
    // The left pane's path and markers, then the right pane's, in both directions.
    void Serialize(fw::Archive& archive);

    // Column 0's width that puts the divider in the middle of `clientWidth`.
    static int LeftColumnWidth(int clientWidth);

    fw::SplitterWindow splitter;
    // Zooming or panning one pane moves the other to the same part of the scene while on.
    CViewLink viewLink;
    // Null until the window exists (the constructor registers the workspace before that).
    CViewMarker* leftPane = nullptr;  // the primary image
    CViewMarker* rightPane = nullptr; // the secondary image
    cv::Mat primaryCopy;
    cv::Mat alignedSecondary;
    cv::Mat validityMask;
    // The secondary photo the last merge warped (its pixels shared) and the homography it
    // warped with: what a local alignment warps again.
    cv::Mat mergedSecondary;
    cv::Mat homography;
    // The last merge as local alignment takes it; empty images without one.
    HomographyAlignment MergedPhotos() const;

protected:
    int OnCreate(const fw::CreateContext* context) override;
    // Fills the client area with the splitter and puts the divider back in the middle.
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(QPainter& painter) override;

private:
    int PrimaryMarkerCount() const;
    // One label per pair while the pairs define a mapping, else none.
    std::vector<PairLabel> PairLabels();

    bool layoutReady = false;
    MarkerPairs measuredPairs; // the pairs `pairErrors` belongs to
    std::optional<PairErrors> pairErrors;
};
