/*
 * Holds the two photos being marked and turns their marker lists into an alignment. OnCreate
 * builds the panes and wires their controls to each other and to the view link; until then both
 * pane pointers are null. Markers are read from the controls as point lists matched by index, and
 * changed lists go back through SetMarkerPairs. Merge leaves its results in members that the later
 * steps read, and ResetWorkspace drops them together with the shown images.
 */
#include "views/ViewDualMarker.h"

#include "platform/framework/DialogProvider.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/WaitCursor.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/NativePath.h"
#include "views/ImageFileFilter.h"
#include "views/ViewMarker.h"
#include "views/Workflow.h"
#include "alignment/Alignment.h"
#include "alignment/MergePairs.h"


#include <vector>

namespace {

void TellUnreadableImage(const QString& path, const QString& cause)
{
    // Both texts go in through one arg call, which replaces them in a single pass: a path that
    // contains "%2" stays as it is, where chained calls would put the cause into it.
    fw::MessageBox(QStringLiteral("The image file \"%1\" could not be opened: %2.\nThe images and markers are "
                                  "unchanged.")
                       .arg(path, cause),
        MB_OK | MB_ICONWARNING);
}

void TellDamagedImage(const QString& path, const QString& cause)
{
    fw::MessageBox(QStringLiteral("The image file \"%1\" is %2.\nIt is %3.")
                       .arg(path, cause, ImageFileRead::DamagedShowsText()),
        MB_OK | MB_ICONWARNING);
}

} // namespace

CViewDualMarker::CViewDualMarker()
{
    if (CWorkflow* workflow = CWorkflow::Get())
        workflow->pViewDualMarker = this;
}

CViewDualMarker::~CViewDualMarker()
{
    // The workflow may already be gone, and another workspace may have registered since; only this
    // one's own registration is withdrawn.
    CWorkflow* workflow = CWorkflow::Get();
    if (workflow && workflow->pViewDualMarker == this)
        workflow->pViewDualMarker = nullptr;
}

int CViewDualMarker::LeftColumnWidth(int clientWidth)
{
    // The divider's width comes off first so that the columns share what is left; an odd pixel
    // goes to the right column.
    return (clientWidth - fw::SplitterWindow::DividerWidth) / 2; // truncates toward zero: 5 gives 0
}

int CViewDualMarker::OnCreate(const fw::CreateContext* context)
{
    if (fw::View::OnCreate(context) == -1)
        return -1;
    if (!splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, SplitterId))
        return -1;
    const fw::RuntimeClass paneClass = fw::RuntimeClass::Of<CViewMarker>();
    splitter.CreateView(0, 0, paneClass, QSize(10, 10), context);
    splitter.CreateView(0, 1, paneClass, QSize(10, 10), context);
    // The cast gives null for a pane that is missing or of another type, which the test below
    // turns into a failed creation.
    leftPane = dynamic_cast<CViewMarker*>(splitter.GetPane(0, 0));
    rightPane = dynamic_cast<CViewMarker*>(splitter.GetPane(0, 1));
    // Markers come in pairs and a project holds both panes: without either there is no workspace.
    if (!leftPane || !rightPane)
        return -1;
    leftPane->markerControl.SetPartner(&rightPane->markerControl, true);
    // Both controls take their labels from the same source, so pair i reads the same on either
    // photo.
    leftPane->markerControl.SetPairLabelSource([this] { return PairLabels(); });
    rightPane->markerControl.SetPairLabelSource([this] { return PairLabels(); });
    // The link gets a function, not a copy of the pairs, so each move uses the markers as they are
    // then.
    viewLink.Attach(leftPane->markerControl, rightPane->markerControl, [this] { return GetMarkerPairs(); });
    // Set last: a size message that arrives while the panes are being made must not lay out a
    // half-built splitter.
    layoutReady = true;
    return 0;
}

void CViewDualMarker::OnSize(UINT type, int cx, int cy)
{
    fw::View::OnSize(type, cx, cy);
    // A minimized window reports a size of 0 by 0, which would squeeze the columns to nothing.
    if (!layoutReady || cx <= 0 || cy <= 0)
        return;
    const QRect client = GetClientRect();
    splitter.MoveWindow(client, true);
    splitter.SetColumnInfo(0, LeftColumnWidth(client.width()), 0);
    splitter.RecalcLayout();
}

void CViewDualMarker::OnDraw(QPainter&)
{
    // Nothing is painted here; the splitter and the panes are asked to repaint themselves.
    splitter.Invalidate();
    for (CViewMarker* pane : {leftPane, rightPane}) {
        if (pane)
            pane->Invalidate();
    }
}

bool CViewDualMarker::BothImagesShown()
{
    return leftPane && rightPane && leftPane->markerControl.HasImage() && rightPane->markerControl.HasImage();
}

QStringList CViewDualMarker::PhotoPaths() const
{
    // Uses imageFile, the place the photo was read from, because imagePath may be relative to the
    // project and would not match a save path.
    QStringList paths;
    for (const CViewMarker* pane : {leftPane, rightPane}) {
        if (pane)
            paths << base::PathFromNative(QByteArray::fromStdString(pane->imageFile));
    }
    return paths;
}

HRESULT CViewDualMarker::OutputRefusal(const QString& path) const
{
    return base::NamesOneOf(path, PhotoPaths()) ? HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) : S_OK;
}

int CViewDualMarker::PrimaryMarkerCount() const
{
    return leftPane ? int(leftPane->markerControl.GetMarkers().size()) : 0;
}

// BothImagesShown comes first because it also establishes that both panes exist before they are
// dereferenced. Five markers on the left and four on the right give false, although four pairs
// could be formed.
bool CViewDualMarker::CanMerge()
{
    // Pair i is marker i of each list: lists of different lengths pair nothing reliably.
    return BothImagesShown() && std::size_t(PrimaryMarkerCount()) >= MergePairsNeeded
        && rightPane->markerControl.GetMarkers().size() == leftPane->markerControl.GetMarkers().size();
}

// Only the primary list counts, so markers that exist on the secondary photo alone give false.
bool CViewDualMarker::HasMarkers()
{
    return BothImagesShown() && PrimaryMarkerCount() >= 1;
}

bool CViewDualMarker::Merge()
{
    if (!leftPane || !rightPane)
        return false;
    fw::WaitCursor wait;
    std::vector<cv::Point2f> secondaryPoints;
    std::vector<cv::Point2f> primaryPoints;
    rightPane->markerControl.GetMarkerPoints(secondaryPoints);
    leftPane->markerControl.GetMarkerPoints(primaryPoints);
    const bool merged = AlignImages(leftPane->image, rightPane->image, primaryPoints, secondaryPoints, primaryCopy,
                                    alignedSecondary, validityMask, &homography);
    // A failed merge empties this too, so that MergedPhotos does not combine the previous merge's
    // photo with the new, empty results.
    mergedSecondary = merged ? rightPane->image : cv::Mat();
    return merged;
}

HomographyAlignment CViewDualMarker::MergedPhotos() const
{
    return {primaryCopy, mergedSecondary, homography, alignedSecondary, validityMask};
}

// Without both panes the lists are empty, which callers treat as having no pairs.
MarkerPairs CViewDualMarker::GetMarkerPairs() const
{
    MarkerPairs pairs;
    if (leftPane && rightPane) {
        leftPane->markerControl.GetMarkerPoints(pairs.primary);
        rightPane->markerControl.GetMarkerPoints(pairs.secondary);
    }
    return pairs;
}

void CViewDualMarker::SetMarkerPairs(const MarkerPairs& pairs)
{
    if (!leftPane || !rightPane)
        return;
    leftPane->markerControl.SetMarkerPoints(pairs.primary);
    rightPane->markerControl.SetMarkerPoints(pairs.secondary);
}

PairSearchFailure CViewDualMarker::FindPairs()
{
    if (!BothImagesShown())
        return PairSearchFailure::TooFewPoints;
    MarkerPairs pairs = GetMarkerPairs();
    // The search is given the primary points already placed; their secondary partners are not
    // passed.
    const PairSearchResult found = FindMarkerPairs(leftPane->image, rightPane->image, pairs.primary);
    if (found.failure != PairSearchFailure::None)
        return found.failure;
    // New pairs go to the end of both lists, so existing pairs keep their indexes: with 3 pairs
    // placed and 5 found, the new ones are 3 to 7.
    pairs.primary.insert(pairs.primary.end(), found.pairs.primary.begin(), found.pairs.primary.end());
    pairs.secondary.insert(pairs.secondary.end(), found.pairs.secondary.begin(), found.pairs.secondary.end());
    SetMarkerPairs(pairs);
    return PairSearchFailure::None;
}

std::vector<int> CViewDualMarker::RefinePairs()
{
    if (!CanMerge())
        return {};
    // Only the secondary points are replaced. The primary points stay as the reference, so pair
    // order and count hold and the returned indexes fit the lists just set.
    MarkerPairs pairs = GetMarkerPairs();
    PairRefinement refinement = RefineMarkerPairs(leftPane->image, rightPane->image, pairs);
    pairs.secondary = std::move(refinement.secondary);
    SetMarkerPairs(pairs);
    return refinement.unmatched;
}

const std::optional<PairErrors>& CViewDualMarker::CurrentPairErrors()
{
    // Too few or unequal markers count as no pairs at all. Dropping from four pairs to three
    // therefore changes the compared lists and clears the old errors.
    MarkerPairs pairs = CanMerge() ? GetMarkerPairs() : MarkerPairs{};
    // Comparing the points is the whole cache test, so code that moves, adds or removes markers
    // has nothing to invalidate. The returned reference is to the member, whose content a later
    // call may replace.
    if (pairs.primary != measuredPairs.primary || pairs.secondary != measuredPairs.secondary) {
        pairErrors = pairs.primary.empty() ? std::nullopt : MeasurePairErrors(pairs);
        measuredPairs = std::move(pairs);
    }
    return pairErrors;
}

std::vector<PairLabel> CViewDualMarker::PairLabels()
{
    const std::optional<PairErrors>& errors = CurrentPairErrors();
    if (!errors)
        return {};
    std::vector<PairLabel> labels;
    // The flag is the inverse of kept: it is set for a pair the measurement did not keep.
    for (size_t i = 0; i < errors->errors.size(); ++i)
        labels.push_back({errors->errors[i], !errors->kept[i]});
    return labels;
}

void CViewDualMarker::ResetWorkspace()
{
    if (leftPane)
        leftPane->markerControl.ClearImage();
    if (rightPane)
        rightPane->markerControl.ClearImage();
    // Release drops only this view's reference; a cv::Mat elsewhere that shares the pixels keeps
    // them.
    primaryCopy.release();
    alignedSecondary.release();
    validityMask.release();
    mergedSecondary.release();
    homography.release();
}

void CViewDualMarker::ForgetProject()
{
    ResetWorkspace();
    for (CViewMarker* pane : {leftPane, rightPane}) {
        if (pane)
            pane->ForgetImage();
    }
}

// The file is decoded before anything in the pane is touched, which is why cancelling or a failed
// read can return with the old photo and markers intact.
PhotoChoice CViewDualMarker::OpenImage(CViewMarker* pane)
{
    if (!pane)
        return PhotoChoice::None;
    fw::FileDialog dialog(true, QString(), QString(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
        QString::fromLatin1(ImageFileFilter));
    if (dialog.DoModal() != IDOK)
        return PhotoChoice::None;
    const QString chosen = dialog.GetPathName();
    const std::string path = base::NativePath(chosen).toStdString();
    ImageFileRead read;
    {
        fw::WaitCursor wait;
        read = CViewMarker::ReadImageFile(path);
    }
    if (!read.HasImage()) {
        TellUnreadableImage(chosen, read.cause);
        return PhotoChoice::None;
    }
    // Must be decided before ShowImage, which overwrites both the control's image and imageFile,
    // the two things compared here.
    const PhotoChoice choice = !pane->markerControl.HasImage() ? PhotoChoice::Linked
        : path == pane->imageFile                              ? PhotoChoice::Reread
                                                               : PhotoChoice::Replaced;
    {
        fw::WaitCursor wait;
        // Another photo invalidates every pair, on both images. Markers without a photo
        // were placed on this file (or where it was), and so were those on the file read again.
        std::vector<Marker> kept;
        // Loading an image empties the pane's marker list, so markers that are to stay are copied
        // out first and set again afterwards.
        if (choice == PhotoChoice::Replaced) {
            if (HasMarkers())
                leftPane->markerControl.ClearAllMarkers();
        } else {
            kept = pane->markerControl.GetMarkers();
        }
        pane->readStatus = read.status;
        pane->readCause = read.cause;
        pane->ShowImage(path, std::move(read.image));
        if (!kept.empty())
            pane->markerControl.SetMarkers(std::move(kept));
    }
    // Told after the block above has ended, so the wait cursor is gone and the picture is already
    // shown behind the message.
    if (read.status == ImageFileRead::Status::Damaged)
        TellDamagedImage(chosen, read.cause);
    return choice;
}

// Needs both panes, so the window must have been created. The left-then-right order is the stored
// layout and must be the same for saving and loading.
void CViewDualMarker::Serialize(fw::Archive& archive)
{
    leftPane->Serialize(archive);
    rightPane->Serialize(archive);
}
