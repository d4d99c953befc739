#pragma once
// One step of a project's undo history: what one edit changed, as the values before and
// after it. Only the parts the edit changed are kept: both marker lists, the strokes (as the
// common start of the two lists and the two different ends, so a painted stroke keeps only
// its own segments) and the marker colour.

#include "document/ProjectSnapshot.h"

#include <QUndoCommand>

#include <cstddef>
#include <optional>
#include <vector>

// Puts values back into the project; the document implements it.
class CProjectEditTarget {
public:
    virtual void RestoreMarkers(const std::vector<Marker>& primary, const std::vector<Marker>& secondary) = 0;
    // The strokes become the first `kept` strokes of the list, then `tail`.
    virtual void RestoreStrokes(std::size_t kept, const std::vector<PeepholeStroke>& tail) = 0;
    virtual void RestoreMarkerColour(const D2D1_COLOR_F& colour) = 0;
    // After every restore of one step.
    virtual void OnStepRestored(bool markersOrColour, bool strokes) = 0;

protected:
    ~CProjectEditTarget() = default;
};

class CProjectEditStep : public QUndoCommand {
public:
    // Recorded after the edit was made, so the redo that pushing it runs changes nothing.
    CProjectEditStep(CProjectEditTarget& target, const QString& name, const CProjectSnapshot& before,
        const CProjectSnapshot& after);

    void undo() override;
    void redo() override;

private:
    struct MarkerLists {
        std::vector<Marker> primary;
        std::vector<Marker> secondary;
    };
    struct StrokeEnds {
        std::size_t kept = 0;
        std::vector<PeepholeStroke> before;
        std::vector<PeepholeStroke> after;
    };

    void Restore(bool toAfter);

    CProjectEditTarget& target;
    std::optional<MarkerLists> markersBefore;
    std::optional<MarkerLists> markersAfter;
    std::optional<StrokeEnds> strokes;
    std::optional<D2D1_COLOR_F> colourBefore;
    std::optional<D2D1_COLOR_F> colourAfter;
    bool pushed = false;
};
