/*
 * Compares two snapshots and stores before and after values only for the parts that differ, so an
 * empty optional later means that part is left alone. Undo and redo both go through Restore, which
 * hands the stored values to the target and ends with one OnStepRestored call. The target is held
 * by reference, so it must outlive the step.
 */
#include "document/ProjectEditStep.h"

#include <algorithm>

CProjectEditStep::CProjectEditStep(CProjectEditTarget& target, const QString& name, const CProjectSnapshot& before,
    const CProjectSnapshot& after, const QString& run)
    : QUndoCommand(name)
    , target(target)
    , run(run)
{
    if (PhotosDiffer(before, after)) {
        photosBefore = PhotoPaths{before.primaryPhoto, before.secondaryPhoto};
        photosAfter = PhotoPaths{after.primaryPhoto, after.secondaryPhoto};
    }
    if (MarkersDiffer(before, after)) {
        markersBefore = MarkerLists{before.primaryMarkers, before.secondaryMarkers};
        markersAfter = MarkerLists{after.primaryMarkers, after.secondaryMarkers};
    }
    if (StrokesDiffer(before, after)) {
        // The four-iterator form stops at the end of the shorter list. Strokes A B C that became A
        // B D E give kept 2, before C and after D E; an appended stroke leaves before empty.
        const auto [endBefore, endAfter] = std::mismatch(before.strokes.begin(), before.strokes.end(),
            after.strokes.begin(), after.strokes.end());
        strokes = StrokeEnds{std::size_t(endBefore - before.strokes.begin()), {endBefore, before.strokes.end()},
            {endAfter, after.strokes.end()}};
    }
    if (ColourDiffers(before, after)) {
        colourBefore = before.markerColour;
        colourAfter = after.markerColour;
    }
    if (ResultOptionsDiffer(before, after)) {
        optionsBefore = project::ResultOptions{before.resultRecipe, before.baseMask};
        optionsAfter = project::ResultOptions{after.resultRecipe, after.baseMask};
    }
}

namespace {

// Qt merges only steps of one id; the run names which of them belong together.
constexpr int RunStepId = 1;

} // namespace

int CProjectEditStep::id() const
{
    // Qt never tries to merge a step whose id is -1, so a step without a run stays on its own.
    return run.isEmpty() ? -1 : RunStepId;
}

bool CProjectEditStep::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const CProjectEditStep*>(other);
    // Only steps that change nothing but the markers take the next one's markers over.
    const auto onlyMarkers = [](const CProjectEditStep& step) {
        return step.markersAfter && !step.photosAfter && !step.strokes && !step.colourAfter;
    };
    if (!next || next->run != run || !onlyMarkers(*this) || !onlyMarkers(*next))
        return false;
    // markersBefore stays that of the first step: moves from 10 to 11 and from 11 to 12 become one
    // from 10 to 12.
    markersAfter = next->markersAfter;
    return true;
}

void CProjectEditStep::undo()
{
    Restore(false);
}

void CProjectEditStep::redo()
{
    // QUndoStack calls redo while pushing, when the project already holds the after values; only
    // later calls restore.
    if (!pushed) {
        pushed = true;
        return;
    }
    Restore(true);
}

void CProjectEditStep::Restore(bool toAfter)
{
    // Photos first: showing a photo empties its marker list.
    const std::optional<PhotoPaths>& photos = toAfter ? photosAfter : photosBefore;
    if (photos)
        target.RestorePhotos(photos->primary, photos->secondary);
    const std::optional<MarkerLists>& markers = toAfter ? markersAfter : markersBefore;
    if (markers)
        target.RestoreMarkers(markers->primary, markers->secondary);
    if (strokes)
        target.RestoreStrokes(strokes->kept, toAfter ? strokes->after : strokes->before);
    const std::optional<D2D1_COLOR_F>& colour = toAfter ? colourAfter : colourBefore;
    if (colour)
        target.RestoreMarkerColour(*colour);
    const std::optional<project::ResultOptions>& options = toAfter ? optionsAfter : optionsBefore;
    if (options)
        target.RestoreResultOptions(options->recipe, options->baseMask);
    target.OnStepRestored(photos || markers || colour, strokes.has_value());
}
