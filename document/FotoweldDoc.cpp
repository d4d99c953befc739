/*
 * Creates, opens, restores and saves projects, and records edits for undo. A project is read as
 * one block of bytes: the layout is checked and the result options are decoded, then Serialize
 * loads the panes, merges them and loads the peephole onto the merge. Image problems are collected
 * during the load and told after it. For undo the document keeps a snapshot of the last recorded
 * state; RecordEdit compares a fresh one with it, and the Restore methods put back single parts,
 * after which OnStepRestored takes a new snapshot.
 */
#include "document/FotoweldDoc.h"

#include "document/WorkflowHost.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DialogProvider.h"
#include "platform/framework/WaitCursor.h"
#include "platform/base/NativePath.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SystemErrorText.h"
#include "views/ViewCrossfade.h"
#include "views/PhotoPath.h"
#include "views/ViewDualMarker.h"

#include <QBuffer>
#include <QDir>

#include <cstdint>
#include <new>
#include <span>
#include <string>

namespace {

void TellOpenFailure(const QString& path, const QString& reason)
{
    fw::MessageBox(QStringLiteral("Cannot open \"%1\".\n%2").arg(QDir::toNativeSeparators(path), reason),
        MB_OK | MB_ICONERROR);
}

// No real project comes near this: a million strokes take 21 MB.
constexpr std::int64_t LargestProjectBytes = std::int64_t{1} << 30;

// The whole file, or why it cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path, QString& failure)
{
    base::RegularFileRead file = base::ReadRegularFile(path, LargestProjectBytes);
    if (!file.Succeeded()) {
        failure = QStringLiteral("The file cannot be read: %1.").arg(file.Reason());
        return std::nullopt;
    }
    return std::move(file.bytes);
}

// The secondary image path of checked project bytes, read as the secondary pane will read
// it; nothing when it cannot be read here, and the pane then meets the failure itself.
std::optional<std::string> ReadSecondaryPath(const QByteArray& bytes, const project::ProjectFileLayout& layout)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The layout gives the place of the path, so nothing before it has to be read.
    buffer.seek(qint64(layout.secondaryPathOffset));
    try {
        fw::Archive archive(buffer, fw::Archive::Mode::Load, QString());
        return archive.ReadString();
    } catch (const fw::ArchiveException&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Decodes the secondary image while the primary one is decoded and shown; a read that stops
// before the secondary pane drops it.
class SecondaryImageReadAhead {
public:
    // Without a path no read is started and the secondary pane later loads its image in the usual
    // way.
    SecondaryImageReadAhead(CViewMarker& pane, const std::optional<std::string>& path, const std::string& projectFolder)
        : pane(pane)
    {
        if (path)
            pane.ReadImageFileAhead(*path, projectFolder);
    }
    // Runs on every way out of the scope, an exception included, so no image read ahead outlives
    // the project read it was meant for.
    ~SecondaryImageReadAhead() { pane.ForgetImageReadAhead(); }
    SecondaryImageReadAhead(const SecondaryImageReadAhead&) = delete;
    SecondaryImageReadAhead& operator=(const SecondaryImageReadAhead&) = delete;

private:
    // Not owned: the pane must live longer than this object.
    CViewMarker& pane;
};

// The folder relative photo paths of project `path` are read from first.
std::string ProjectFolder(const QString& path)
{
    return ProjectFolderOf(base::NativePath(path).toStdString());
}

} // namespace

CFotoweldDoc::CFotoweldDoc(CWorkflow& workflow, CWorkflowHost* host) : workflow(workflow), host(host) {}

// Empty when the workspaces do not exist. The methods that dereference the result without a test
// rely on their callers for that.
std::optional<WorkflowSpaces> CFotoweldDoc::FindWorkspaces() const
{
    return workflow.FindAllWorkspaces();
}

void CFotoweldDoc::RefreshWorkspace()
{
    if (host)
        host->RefreshWorkspace();
}

// Looks at the bytes in place, without a copy. The offsets in the result count from the first of
// these bytes, so they hold only for this same block.
project::ProjectFileLayout CFotoweldDoc::CheckLayout(const QByteArray& bytes)
{
    return project::CheckProjectFileLayout(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

// An empty result means that the bytes can be read; otherwise it is the text to show.
std::optional<QString> CFotoweldDoc::LayoutProblem(const QByteArray& bytes)
{
    const project::ProjectFileLayout layout = CheckLayout(bytes);
    if (layout.readable)
        return std::nullopt;
    return DamageText(layout);
}

QString CFotoweldDoc::DamageText(const project::ProjectFileLayout& layout)
{
    return QStringLiteral("The project file is damaged: %1.").arg(QString::fromStdString(layout.problem));
}

bool CFotoweldDoc::OnNewDocument()
{
    if (!fw::Document::OnNewDocument())
        return false;
    ForgetProject();
    // An empty cv::Mat stands for no base mask.
    ApplyResultOptions(compose::NewProjectRecipe(), cv::Mat());
    // Comes after the options are set, so that the snapshot holds them; otherwise the first edit
    // would seem to change them as well.
    ForgetEdits();
    workflow.SwitchToStep(StepMarking);
    RefreshWorkspace();
    return true;
}

// Reads and checks the file without changing the project now shown. A failed read and a damaged
// layout both end up as one text, which the user is told here.
bool CFotoweldDoc::CanOpenDocument(const QString& path)
{
    QString failure;
    const std::optional<QByteArray> bytes = ReadWholeFile(path, failure);
    std::optional<QString> problem = bytes ? LayoutProblem(*bytes) : failure;
    if (problem)
        TellOpenFailure(path, *problem);
    return !problem;
}

bool CFotoweldDoc::OnOpenDocument(const QString& path)
{
    if (const std::optional<QString> failure = ReadProject(path)) {
        TellOpenFailure(path, *failure);
        return false;
    }
    // Reached only when the whole project has been read. The messages that follow do not make the
    // opening fail: with missing photos or damaged options the project is still open.
    SetModifiedFlag(false);
    TellImageProblems();
    TellResultOptionsDamaged();
    return true;
}

bool CFotoweldDoc::OnSaveDocument(const QString& path)
{
    const bool saved = fw::Document::OnSaveDocument(path);
    // Runs whether or not the save succeeded; the result is kept for the caller.
    RefreshWorkspace();
    return saved;
}

QStringList CFotoweldDoc::InputFiles() const
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    return spaces ? spaces->dualMarker.PhotoPaths() : QStringList();
}

bool CFotoweldDoc::CanRestoreDocument(const QByteArray& bytes) const
{
    // The check returns a problem, so having none means yes.
    return !LayoutProblem(bytes);
}

bool CFotoweldDoc::OnRestoreDocument(const QByteArray& bytes)
{
    // A returned text means failure, which is passed on as false without a message. The empty path
    // says that the bytes belong to no file, and the modified flag is left as it is, unlike in
    // OnOpenDocument.
    if (ReadProjectBytes(bytes, QString()))
        return false;
    TellImageProblems();
    return true;
}

std::optional<QString> CFotoweldDoc::ReadProject(const QString& path)
{
    QString failure;
    const std::optional<QByteArray> bytes = ReadWholeFile(path, failure);
    if (!bytes)
        return failure;
    return ReadProjectBytes(*bytes, path);
}

// Checks everything that can be checked before the shown project is touched: without workspaces or
// with a bad layout it returns the reason, and the current project stays.
std::optional<QString> CFotoweldDoc::ReadProjectBytes(const QByteArray& bytes, const QString& path)
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces)
        return QStringLiteral("The workspaces to show the project in do not exist.");
    const project::ProjectFileLayout layout = CheckLayout(bytes);
    if (!layout.readable)
        return DamageText(layout);
    // Read from the bytes just checked: the file may change on disk meanwhile.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // This member and the next carry what Serialize has no parameter for: LoadProject takes the
    // options from one, and KeepUnreplayedStrokes asks the other about the stroke piece.
    layoutBeingRead = layout;
    // The options lie behind the stroke piece, so only a complete piece tells where they start.
    // Without one, a default result is used and LoadProject applies that.
    optionsBeingRead = layout.strokePiece == project::StrokePiece::Complete
        ? project::DecodeResultOptions(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))
                                           .subspan(layout.strokePieceEnd))
        : project::ResultOptionsRead{};
    std::optional<QString> readFailure;
    {
        // Lives just for this block: the secondary image is started before the archive is read,
        // and whatever is left of it is dropped as soon as the read ends.
        const SecondaryImageReadAhead readAhead(
            *spaces->dualMarker.rightPane, ReadSecondaryPath(bytes, layout), ProjectFolder(path));
        readFailure = ReadArchive(buffer, path);
    }
    // Cleared after a failed read too, so that a later load cannot be judged by the layout of
    // these bytes.
    layoutBeingRead.reset();
    return readFailure;
}

std::optional<QString> CFotoweldDoc::ReadArchive(QIODevice& device, const QString& path)
{
    // The layout is checked, so only memory can run out here.
    try {
        fw::Archive archive(device, fw::Archive::Mode::Load, path);
        Serialize(archive);
    } catch (const fw::ArchiveException& exception) {
        return FailureText(exception);
    } catch (const std::bad_alloc&) {
        // The exception carries no text worth showing, so the system's wording for a lack of
        // memory is used.
        return QString::fromStdString(base::SystemErrorText(E_OUTOFMEMORY)).trimmed();
    }
    return std::nullopt;
}

void CFotoweldDoc::Serialize(fw::Archive& archive)
{
    if (archive.IsStoring())
        StoreProject(archive);
    else
        LoadProject(archive);
}

// Writes the pieces in the order in which they are read: the marker panes, the crossfade view,
// then the result options. The options are read from the raw bytes behind the stroke piece, not
// through the archive, so nothing may come between the two.
void CFotoweldDoc::StoreProject(fw::Archive& archive)
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces)
        return;
    spaces->dualMarker.Serialize(archive);
    spaces->crossfade->Serialize(archive);
    // A project with the classic options is written as before they existed, byte for byte.
    const cv::Mat& baseMask = spaces->CrossfadeControl().GetBaseMask();
    // Both conditions are needed: a classic recipe with a base mask still has to be written, or
    // the mask would be lost.
    if (workflow.resultRecipe == compose::ClassicRecipe && baseMask.empty())
        return;
    // The encoded bytes go out with no count in front; on reading, the decoder is given everything
    // from the end of the stroke piece onwards.
    for (const char byte : project::EncodeResultOptions({workflow.resultRecipe, baseMask}))
        archive << std::uint8_t(byte);
}

// Replaces the shown project. The order matters: the old project's state goes first, the options
// are in place before anything merges, the panes are read before their problems are noted, and the
// edits are forgotten last.
void CFotoweldDoc::LoadProject(fw::Archive& archive)
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces)
        return;
    // NoteImageProblems appends to the list, so without this the previous project's problems would
    // be told again.
    ForgetProject();
    resultOptionsDamaged = optionsBeingRead.status == project::ResultOptionsStatus::Damaged;
    // Applied ahead of the panes because LoadPeephole merges with the recipe and asks it about
    // local alignment.
    ApplyResultOptions(optionsBeingRead.options.recipe, optionsBeingRead.options.baseMask);
    spaces->dualMarker.Serialize(archive);
    NoteImageProblems();
    LoadPeephole(archive);
    // The loaded state becomes the one that the next edit is compared with, and undo cannot step
    // back into the previous project.
    ForgetEdits();
    RefreshWorkspace();
}

// The strokes need a merge to be painted on, so the panes are merged first and only then is the
// crossfade view read. Where no merge is possible, the strokes are kept unpainted and the user
// lands on the marking step.
void CFotoweldDoc::LoadPeephole(fw::Archive& archive)
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    // Tested before merging: the condition below stops at the first failure, so markers that
    // cannot merge, or number more than mergePairLimit, never start a merge.
    const bool mergeable = spaces.dualMarker.CanMerge() && spaces.PrimaryControl().GetMarkers().size() <= mergePairLimit;
    if (!mergeable || !workflow.MergeIntoCrossfade(false)) {
        KeepUnreplayedStrokes(archive);
        workflow.SwitchToStep(StepMarking);
        return;
    }
    CImageViewCrossfade& crossfadeControl = spaces.CrossfadeControl();
    spaces.crossfade->Serialize(archive);
    // Must come after the panes are loaded and before the preview is aligned, so that a mask of
    // the wrong size is gone by then.
    CheckBaseMaskSize();
    // Aligned locally outside the peephole just loaded.
    if (workflow.resultRecipe.localAlignment)
        workflow.AlignMergeForPreview();
    // The fade is a fraction and the host takes whole percent: 0.25 is shown as 25.
    if (host)
        host->ShowCrossfadePosition(int(crossfadeControl.GetFade() * 100.0f));
    // A project without a peephole opens at the marking step even though its merge has been made.
    workflow.SwitchToStep(crossfadeControl.HasPeephole() ? StepCrossfade : StepMarking);
}

// Drops a base mask whose size differs from the primary photo's. ApplyResultOptions cannot test
// this, as it runs before the photo of the loaded project is read.
void CFotoweldDoc::CheckBaseMaskSize()
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    CImageViewCrossfade& crossfadeControl = spaces.CrossfadeControl();
    const cv::Mat& mask = crossfadeControl.GetBaseMask();
    if (mask.empty() || mask.size() == spaces.dualMarker.primaryCopy.size())
        return;
    crossfadeControl.SetBaseMask(cv::Mat());
    // Treated like damaged options, so OnOpenDocument tells the user once the load is over.
    resultOptionsDamaged = true;
}

// The recipe is held by the workflow, the mask by the crossfade control, and the host shows the
// recipe. Setting them in one place keeps the three in step. Without workspaces the mask has
// nowhere to go and is skipped.
void CFotoweldDoc::ApplyResultOptions(const compose::ResultRecipe& recipe, const cv::Mat& baseMask)
{
    workflow.resultRecipe = recipe;
    workflow.SetMatchTones(recipe.matchTones);
    if (const std::optional<WorkflowSpaces> spaces = FindWorkspaces())
        spaces->CrossfadeControl().SetBaseMask(baseMask);
    if (host)
        host->ShowResultRecipe(recipe);
}

void CFotoweldDoc::TellResultOptionsDamaged() const
{
    if (!resultOptionsDamaged)
        return;
    fw::MessageBox(QStringLiteral("The project is open, but its result options are damaged: the result is made as "
                                  "in projects without them (Feather, blur 50, no Match tones, no peephole image)."),
        MB_OK | MB_ICONWARNING);
}

void CFotoweldDoc::KeepUnreplayedStrokes(fw::Archive& archive)
{
    // Only a checked file tells whether a stroke piece follows markers that cannot merge.
    if (!layoutBeingRead || layoutBeingRead->strokePiece != project::StrokePiece::Complete)
        return;
    // The archive stands right behind the marker panes here, at the start of the stroke piece,
    // because LoadPeephole has not read the crossfade view from it.
    FindWorkspaces()->crossfade->LoadKeptStrokes(archive);
}

void CFotoweldDoc::ForgetProject()
{
    imageProblems.clear();
    workflow.ForgetProject();
}

// Lists the photos with any problem but damage: a damaged file was found, so it is not missing.
std::vector<std::string> CFotoweldDoc::GetMissingImages() const
{
    std::vector<std::string> paths;
    for (const ImageProblem& problem : imageProblems) {
        if (problem.status != ImageFileRead::Status::Damaged)
            paths.push_back(problem.path);
    }
    return paths;
}

void CFotoweldDoc::NoteImageProblems()
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    // The primary pane comes first, which is also the order of the files in the messages. A pane
    // without a problem adds nothing.
    for (const CViewMarker* pane : {spaces.dualMarker.leftPane, spaces.dualMarker.rightPane}) {
        if (std::optional<ImageProblem> problem = pane->FindImageProblem())
            imageProblems.push_back(std::move(*problem));
    }
}

void CFotoweldDoc::TellImageProblems() const
{
    // Two lists, since the advice differs: an unread file has to be chosen again, while a damaged
    // one is described by what is shown of it. A list that stays empty gives no message.
    QStringList unread;
    QStringList damaged;
    for (const ImageProblem& problem : imageProblems) {
        // The stored path is in the platform's native encoding, so it is converted before it is
        // shown.
        const QString line = QStringLiteral("%1 (%2)").arg(
            QDir::toNativeSeparators(base::PathFromNative(QByteArray::fromStdString(problem.path))), problem.cause);
        (problem.status == ImageFileRead::Status::Damaged ? damaged : unread) << line;
    }
    if (!unread.isEmpty())
        fw::MessageBox(QStringLiteral("The project is open, but these image files could not be found or read:\n%1\n"
                                      "Their markers are kept, and saving the project keeps naming the files. Choose "
                                      "each photo again with Primary or Secondary, wherever it is now, and its markers "
                                      "work again.")
                           .arg(unread.join('\n')),
            MB_OK | MB_ICONWARNING);
    if (!damaged.isEmpty())
        fw::MessageBox(QStringLiteral("The project is open, but these photos are damaged:\n%1\nEach is %2.")
                           .arg(damaged.join('\n'), ImageFileRead::DamagedShowsText()),
            MB_OK | MB_ICONWARNING);
}

void CFotoweldDoc::WatchWorkspaces()
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces)
        return;
    spaces->dualMarker.leftPane->markerControl.SetEditObserver(this);
    spaces->dualMarker.rightPane->markerControl.SetEditObserver(this);
    spaces->CrossfadeControl().SetEditObserver(this);
    // Takes the first snapshot; RecordEdit needs one to compare the first edit with.
    ForgetEdits();
}

CProjectSnapshot CFotoweldDoc::Snapshot() const
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    if (!spaces)
        return {};
    const CViewMarker& left = *spaces->dualMarker.leftPane;
    const CViewMarker& right = *spaces->dualMarker.rightPane;
    // Given by position, so the order must match the fields of CProjectSnapshot. The left pane is
    // the primary and the right one the secondary. Copying a cv::Mat shares its pixels, so a mask
    // in a snapshot must not be changed in place.
    return {left.imagePath, right.imagePath, left.markerControl.GetMarkers(), right.markerControl.GetMarkers(),
        spaces->crossfade->GetStrokes(), left.markerControl.GetMarkerColour(), workflow.resultRecipe,
        spaces->CrossfadeControl().GetBaseMask()};
}

// The snapshot and the history go together: a step from before would restore parts of a state that
// is gone.
void CFotoweldDoc::ForgetEdits()
{
    recorded = Snapshot();
    GetUndoHistory().clear();
}

// To be called after the edit has been made: it finds the change by comparing the state now with
// the one recorded last.
void CFotoweldDoc::RecordEdit(const char* editName, const QString& run)
{
    CProjectSnapshot now = Snapshot();
    // An edit that left everything as it was adds no step to the history.
    if (!PhotosDiffer(recorded, now) && !MarkersDiffer(recorded, now) && !StrokesDiffer(recorded, now)
        && !ColourDiffers(recorded, now) && !ResultOptionsDiffer(recorded, now))
        return;
    // Moves the new state into the record and hands back the old one. The step is then built from
    // both, so the record must be up to date before the push.
    const CProjectSnapshot before = std::exchange(recorded, std::move(now));
    GetUndoHistory().push(new CProjectEditStep(*this, QString::fromUtf8(editName), before, recorded, run));
}

void CFotoweldDoc::RestorePhotos(const std::string& primary, const std::string& secondary)
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    fw::WaitCursor wait;
    for (const auto& [pane, path] : {std::pair{spaces.dualMarker.leftPane, &primary},
             std::pair{spaces.dualMarker.rightPane, &secondary}}) {
        // Only a pane whose path differs is loaded again, which spares decoding a photo that
        // stays. Relative paths are read from the folder of the open project.
        if (pane->imagePath != *path)
            pane->LoadImageFile(path->c_str(), ProjectFolder(GetPathName()));
    }
    // The merge was made from the photos that go.
    spaces.crossfade->ForgetMerge();
}

void CFotoweldDoc::RestoreMarkers(const std::vector<Marker>& primary, const std::vector<Marker>& secondary)
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    spaces.dualMarker.leftPane->markerControl.SetMarkers(primary);
    spaces.dualMarker.rightPane->markerControl.SetMarkers(secondary);
}

// Keeps the first strokes and replaces the rest, so a step needs only the strokes that differ.
// With 10 strokes, 8 kept and a tail of 3, the list ends with 11.
void CFotoweldDoc::RestoreStrokes(std::size_t kept, const std::vector<PeepholeStroke>& tail)
{
    CViewCrossfade& crossfade = *FindWorkspaces()->crossfade;
    std::vector<PeepholeStroke> strokes = crossfade.GetStrokes();
    // Without the limit, a kept count above the list's size would make resize add default strokes.
    strokes.resize(std::min(kept, strokes.size()));
    strokes.insert(strokes.end(), tail.begin(), tail.end());
    crossfade.SetStrokes(std::move(strokes));
}

void CFotoweldDoc::RestoreMarkerColour(const D2D1_COLOR_F& colour)
{
    const WorkflowSpaces spaces = *FindWorkspaces();
    // Both panes share one marker colour. Only red, green and blue are handed on; the alpha of the
    // restored colour is not used.
    spaces.dualMarker.leftPane->markerControl.SetMarkerColour(colour.r, colour.g, colour.b);
    spaces.dualMarker.rightPane->markerControl.SetMarkerColour(colour.r, colour.g, colour.b);
    if (host)
        host->ShowMarkerColour(colour);
}

void CFotoweldDoc::RestoreResultOptions(const compose::ResultRecipe& recipe, const cv::Mat& baseMask)
{
    // Another local alignment is another secondary: the preview is aligned again, and a shown
    // result composed anew rather than from its kept inputs.
    const bool realign = recipe.localAlignment != workflow.resultRecipe.localAlignment;
    // Overwrites the workflow's recipe, so the local alignment had to be compared before this
    // call.
    ApplyResultOptions(recipe, baseMask);
    if (!realign) {
        // With the alignment unchanged, the inputs kept for the result still hold.
        workflow.RecomposeResult();
        return;
    }
    workflow.AlignMergeForPreview();
    // Only a result now on show is made again; at another step the new preview alignment is
    // enough.
    if (workflow.currentStep == StepComposite)
        workflow.ComposeResult();
}

void CFotoweldDoc::OnStepRestored(bool marking, bool strokes)
{
    // Undo and redo change the project without RecordEdit. Without a fresh snapshot, the next edit
    // would be recorded together with what was just undone.
    recorded = Snapshot();
    // The user sees what was undone or redone: strokes on the merge they were painted on, or,
    // without one, with the photos and markers.
    if (marking)
        workflow.SwitchToStep(StepMarking);
    else if (strokes && FindWorkspaces()->CrossfadeControl().HasImage())
        workflow.SwitchToStep(StepCrossfade);
    // Runs also when the step shown stays the same, as it does when neither markers nor strokes
    // changed.
    RefreshWorkspace();
}
