#pragma once
// The project document. It holds no data of its own beyond what the workspaces cannot:
// a project is the workspaces' state, written and read in a fixed order (the primary
// pane's path and markers, the secondary pane's, then the peephole strokes).
//
// Opening checks the whole file first, so a damaged or cut-short project changes nothing;
// image files it names that cannot be read are told to the user once the project is open.

#include "controls/ImageEditObserver.h"
#include "controls/PeepholeStroke.h"
#include "document/ProjectEditStep.h"
#include "document/ProjectFileLayout.h"
#include "document/ProjectSnapshot.h"
#include "document/ResultOptionsSection.h"
#include "graphics/ImageFile.h"
#include "platform/framework/Document.h"
#include "views/ViewMarker.h"
#include "views/Workflow.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

class CWorkflow;
class CWorkflowHost;

class CFotoweldDoc : public fw::Document, public CImageEditObserver, private CProjectEditTarget {
public:
    // The project is the state of `workflow`'s workspaces; `host` shows it in the window
    // (null without a window).
    CFotoweldDoc(CWorkflow& workflow, CWorkflowHost* host);

    // New forgets images, paths, markers, strokes and results and returns to marking.
    bool OnNewDocument() override;
    // Refuses (after telling the user) a file that cannot be read or whose layout is damaged.
    bool CanOpenDocument(const QString& path) override;
    // Reads the project, then tells the user which of its image files could not be read.
    bool OnOpenDocument(const QString& path) override;
    // Writes the project, then redraws the window.
    bool OnSaveDocument(const QString& path) override;
    // The layout check of Open.
    bool CanRestoreDocument(const QByteArray& bytes) const override;
    // The project in `bytes`, as Open reads a file (tells only of image problems).
    bool OnRestoreDocument(const QByteArray& bytes) override;
    void Serialize(fw::Archive& archive) override;
    // The two photos: a project is never saved over one of them.
    QStringList InputFiles() const override;

    // Reads project `path` into the workspaces without asking or telling the user. Returns
    // why it cannot be read (the workspaces are then unchanged), or nothing.
    std::optional<QString> ReadProject(const QString& path);
    // The same for the bytes of a project; `path` names them in failures.
    std::optional<QString> ReadProjectBytes(const QByteArray& bytes, const QString& path);
    // An image file named by the last project read that could not be read, or was damaged.
    using ImageProblem = CViewMarker::ImageProblem;
    const std::vector<ImageProblem>& GetImageProblems() const { return imageProblems; }
    // The image files named by the last project read that could not be read.
    std::vector<std::string> GetMissingImages() const;
    // A project of more marker pairs than `pairs` is read without a merge, as if it could not
    // merge: the merge's fit costs about the square of the pair count.
    void LimitMergePairs(std::size_t pairs) { mergePairLimit = pairs; }

    // ---- Changes ----------------------------------------------------------------------
    // The user's edits on the workspaces' marker and crossfade controls reach RecordEdit
    // from now on; start-up calls it once all three workspaces exist.
    void WatchWorkspaces();
    // The user finished an edit of the photos, the markers, the strokes or the marker colour
    // (a command that replaces both marker lists at once, too): whatever changed since the last step is
    // one step of the undo history, named `editName`. Nothing changed, nothing is recorded.
    // Steps of the same non-empty `run` that follow each other are one step.
    void RecordEdit(const char* editName, const QString& run = QString());
    void OnImageEdited(const char* editName) override { RecordEdit(editName); }

private:
    std::size_t mergePairLimit = std::numeric_limits<std::size_t>::max();

    // Why `bytes` cannot be a project, or nothing.
    static std::optional<QString> LayoutProblem(const QByteArray& bytes);
    static project::ProjectFileLayout CheckLayout(const QByteArray& bytes);
    static QString DamageText(const project::ProjectFileLayout& layout);

    std::optional<QString> ReadArchive(QIODevice& device, const QString& path);
    void StoreProject(fw::Archive& archive);
    void LoadProject(fw::Archive& archive);
    // Merges and replays the strokes when the project allows it, then shows the step that results.
    void LoadPeephole(fw::Archive& archive);
    void KeepUnreplayedStrokes(fw::Archive& archive);
    void ForgetProject();
    // The recipe and base mask the project is shown and composed with.
    void ApplyResultOptions(const compose::ResultRecipe& recipe, const cv::Mat& baseMask);
    // A base mask not of the merged primary's size is dropped as damaged.
    void CheckBaseMaskSize();
    void NoteImageProblems();
    // Redraws the window, if there is one.
    void RefreshWorkspace();
    void TellImageProblems() const;
    void TellResultOptionsDamaged() const;
    // All three workspaces: a project is their state, without them there is nothing to
    // read or write.
    std::optional<WorkflowSpaces> FindWorkspaces() const;
    // What the workspaces hold now (empty without them).
    CProjectSnapshot Snapshot() const;
    // The history starts again from what the workspaces hold now.
    void ForgetEdits();
    // ---- Undo and redo put values back ----
    void RestorePhotos(const std::string& primary, const std::string& secondary) override;
    void RestoreMarkers(const std::vector<Marker>& primary, const std::vector<Marker>& secondary) override;
    void RestoreStrokes(std::size_t kept, const std::vector<PeepholeStroke>& tail) override;
    void RestoreMarkerColour(const D2D1_COLOR_F& colour) override;
    void RestoreResultOptions(const compose::ResultRecipe& recipe, const cv::Mat& baseMask) override;
    void OnStepRestored(bool marking, bool strokes) override;

    CWorkflow& workflow;
    CWorkflowHost* host;
    std::vector<ImageProblem> imageProblems;
    // The project as the last step (or the last open, New or outside change) left it.
    CProjectSnapshot recorded;
    // The checked layout of the file being read; set only while reading.
    std::optional<project::ProjectFileLayout> layoutBeingRead;
    // The result options of the file being read; set only while reading.
    project::ResultOptionsRead optionsBeingRead;
    // The last project read had result options that could not be used.
    bool resultOptionsDamaged = false;
};
