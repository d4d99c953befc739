#pragma once
// The workspace of the marking step: the primary image (left pane) and the secondary image
// (right pane) side by side in a splitter, their marker controls linked as partners. It
// merges them through the alignment and keeps the alignment's results, which the Merge
// command and project loading hand on right after Merge returns.

#include "platform/framework/SplitterWindow.h"
#include "platform/framework/View.h"

#include <opencv2/core/mat.hpp>

class CViewMarker;

namespace fw {
class Archive;
}

class CViewDualMarker : public fw::View {
public:
    static constexpr UINT splitterId = 123;
    static constexpr int mergeMinimumPairs = 4;

    // Registers itself as the workflow's marking workspace.
    CViewDualMarker();
    ~CViewDualMarker() override;

    // Aligns the secondary image onto the primary from the marker pairs. False (results
    // empty, reason logged) when the pairs define no alignment. Callers check CanMerge first.
    bool Merge();
    // Both images are shown and the two marker lists hold the same number of pairs, at
    // least mergeMinimumPairs.
    bool CanMerge();
    // Both images are shown and the primary control holds a marker.
    bool HasMarkers();
    // Both marker controls show an image.
    bool BothImagesShown();
    // Both controls lose image and markers, and the alignment results go; the panes keep
    // their paths and decoded images.
    void ResetWorkspace();
    // Asks for an image file and shows it in `pane`. Only a file that can be read changes
    // anything: then the markers are discarded (both images were shown) and the image
    // replaces the pane's. An unreadable file is told to the user. True when loaded.
    bool OpenImage(CViewMarker* pane);
    // The left pane's path and markers, then the right pane's, in both directions.
    void Serialize(fw::Archive& archive);

    // Column 0's width that puts the divider in the middle of `clientWidth`.
    static int LeftColumnWidth(int clientWidth);

    fw::SplitterWindow splitter;
    // Null until the window exists (the constructor registers the workspace before that).
    CViewMarker* leftPane = nullptr;  // the primary image
    CViewMarker* rightPane = nullptr; // the secondary image
    cv::Mat primaryCopy;
    cv::Mat alignedSecondary;
    cv::Mat validityMask;

protected:
    int OnCreate(const fw::CreateContext* context) override;
    // Fills the client area with the splitter and puts the divider back in the middle.
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(QPainter& painter) override;

private:
    int PrimaryMarkerCount() const;

    bool layoutReady = false;
};
