#pragma once
// One step of a project's undo history: what one edit changed, as the values before and
// after it. Only the parts the edit changed are kept: the photos' paths, both marker lists,
// the strokes (as the common start of the two lists and the two different ends, so a painted
// stroke keeps only its own segments) and the marker colour.

#include "document/ProjectSnapshot.h"
#include "document/ResultOptionsSection.h"

#include <QUndoCommand>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Puts values back into the project; the document implements it.
class CProjectEditTarget {
public:
    // Photos are kept as paths and read again: a history of decoded photos would hold a
    // hundred megabytes a step.
    virtual void RestorePhotos(const std::string& primary, const std::string& secondary) = 0;
    virtual void RestoreMarkers(const std::vector<Marker>& primary, const std::vector<Marker>& secondary) = 0;
    // The strokes become the first `kept` strokes of the list, then `tail`.
    virtual void RestoreStrokes(std::size_t kept, const std::vector<PeepholeStroke>& tail) = 0;
    virtual void RestoreMarkerColour(const D2D1_COLOR_F& colour) = 0;
    virtual void RestoreResultOptions(const compose::ResultRecipe& recipe, const cv::Mat& baseMask) = 0;
    // After every restore of one step: `marking` when it restored photos, markers or colour.
    virtual void OnStepRestored(bool marking, bool strokes) = 0;

protected:
    ~CProjectEditTarget() = default;
};

class CProjectEditStep : public QUndoCommand {
public:
    // Recorded after the edit was made, so the redo that pushing it runs changes nothing.
    // Steps of the same non-empty `run` that follow each other on the history are one step
    // (the nudges of one marker): undoing it goes back to before the first.
    CProjectEditStep(CProjectEditTarget& target, const QString& name, const CProjectSnapshot& before,
        const CProjectSnapshot& after, const QString& run = QString());

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    struct PhotoPaths {
        std::string primary;
        std::string secondary;
    };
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
    std::optional<PhotoPaths> photosBefore;
    std::optional<PhotoPaths> photosAfter;
    std::optional<MarkerLists> markersBefore;
    std::optional<MarkerLists> markersAfter;
    std::optional<StrokeEnds> strokes;
    std::optional<D2D1_COLOR_F> colourBefore;
    std::optional<D2D1_COLOR_F> colourAfter;
    QString run;
    std::optional<project::ResultOptions> optionsBefore;
    std::optional<project::ResultOptions> optionsAfter;
    bool pushed = false;
};
