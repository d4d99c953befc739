#pragma once
// The three workspaces as the application holds them, each filling a 1920 x 1080 client
// area, and the files a session works on: the two photos as JPEG files and a project that
// names them with their marker pairs and a painted peephole.

#include "bench/Photograph.h"
#include "controls/PeepholeStroke.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"
#include "views/Workflow.h"

#include <QString>

#include <memory>
#include <vector>

namespace bench {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// `count` strokes sweeping across a primary photo of `size`, mostly painting, every seventh erasing.
std::vector<PeepholeStroke> PeepholeStrokes(int count, cv::Size size = PhotoSize);

// Loads `strokes` into `control` as a project read does: drawn on the overlay in one go.
void ReplayStrokes(CImageViewCrossfade& control, const std::vector<PeepholeStroke>& strokes);

// The folder the session files live in (made on first use, kept for later runs).
QString DataFolder();
// The two 8-bit photos as JPEG files (quality 95), written once; their paths.
QString PrimaryJpeg();
QString SecondaryJpeg();
// The result options a project file holds: none (the classic Feather, as every project before
// them), or those a new project starts with (Soft edge, Match tones).
enum class ProjectRecipe { Classic, NewProject };

// A project naming both files of photos of `size` (written once: JPEG at the depth CV_8U, 16-bit
// TIFF at CV_16U), their marker pairs, `strokeCount` strokes and the result options of `recipe`.
QString ProjectFile(int strokeCount, cv::Size size = PhotoSize, int depth = CV_8U,
                    ProjectRecipe recipe = ProjectRecipe::Classic);
// The same project at 24 megapixels on copies of the photos that carry what a camera and a raw
// developer put in (a colour profile, Exif with a thumbnail, XMP), upright.
QString ProjectFileWithMetadata(int strokeCount, int depth);

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CViewMarker& Primary() const { return *dualMarker->leftPane; }
    CViewMarker& Secondary() const { return *dualMarker->rightPane; }
    // Both panes show the photos (shared, not copied) with the six marker pairs.
    void OpenPhotos();
    // The Show result command's work, as the workflow does it: the peephole composed at the blur
    // slider's first position.
    void ShowResult();
    // Open, then merge into the crossfade workspace as the Merge command does.
    void RunToMerged();
    // RunToMerged, then paint `strokeCount` strokes on the crossfade control.
    void RunToPainted(int strokeCount);
    // RunToPainted, then show the result.
    void RunToResult(int strokeCount);

    CWorkflow workflow;
    std::unique_ptr<CViewDualMarker> dualMarker = std::make_unique<CViewDualMarker>();
    std::unique_ptr<CViewCrossfade> crossfade = std::make_unique<CViewCrossfade>();
    std::unique_ptr<CViewComposite> composite = std::make_unique<CViewComposite>();
};

} // namespace bench
