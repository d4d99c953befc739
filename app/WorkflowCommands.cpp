/*
 * Binds the commands of the marking, crossfade and result steps and carries them out on the
 * workspaces and the project's recipe. An update handler decides from the current step and state
 * whether a command is offered; the action relies on that and uses the workspaces without asking
 * again. Changes to the project are recorded with RecordEdit as undo steps, or with MarkModified
 * where there is nothing to undo. UpdateHelpPrompt derives the prompt from the same state, so
 * prompt and enabled commands move together.
 */
#include "app/MainFrame.h"

#include "alignment/MergePairs.h"
#include "app/CommandRules.h"
#include "compose/BlurSize.h"
#include "controls/ResultFileOptions.h"
#include "document/FotoweldDoc.h"
#include "platform/framework/Application.h"
#include "platform/framework/DialogProvider.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/WaitCursor.h"
#include "res/Resource.h"
#include "views/ImageFileFilter.h"
#include "views/PeepholeImage.h"
#include "views/ViewComposite.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>

// The workflow's commands reach the workspaces through the workflow state. The marking
// workspace comes with the frame; the crossfade and composite workspaces are added after it,
// and only the steps after marking (and Merge, which leads there) need them.
namespace {

// Written when the quality slider moves and read back by RestoreSettings; both must use the same
// key.
const QString JpegQualityEntry = QStringLiteral("JpegQuality");

// Pairs of a label and a pattern divided by bars, with a double bar at the end. A new format needs
// both halves, or the later pairs shift.
const char* const ResultFilter =
    "PNG images|*.png|BMP images|*.bmp|TIF images|*.tif|JPEG images|*.jpg|"
    "OpenRaster layers for GIMP and Krita|*.ora|All files (*.*)|*.*||";

using commands::EnableIn;
using commands::FindWorkspaces;
using commands::Project;
using commands::RecordEdit;
using commands::Workflow;

// Needs the crossfade workspace, so it is asked only in the crossfade step.
bool HasStrokes(const WorkflowSpaces& spaces)
{
    return spaces.CrossfadeControl().HasStrokes();
}

// A change the history has nothing to undo of (a merge, going back): the project stays as it
// is, yet counts as changed.
void MarkModified(CMainFrame& frame)
{
    // Without a project there is nothing to mark, and the call does nothing.
    if (CFotoweldDoc* project = Project(frame))
        project->SetModifiedFlag(true);
}

void TellMergeFailed()
{
    fw::MessageBox(QStringLiteral("The markers do not define an alignment of the two images.\n\n"
                                  "Drag each marker onto the same feature in both images, spread the pairs "
                                  "over the scene (not all on one line), then choose Merge again."),
        MB_OK | MB_ICONWARNING);
}

void TellNoPairsFound(PairSearchFailure failure)
{
    fw::MessageBox(QStringLiteral("No marker pairs were added: %1.\n\n"
                                  "You can still place pairs by hand: right-click a point on either image, then "
                                  "drag each marker onto the same feature in both images.")
                       .arg(QString::fromLatin1(PairSearchFailureText(failure))),
        MB_OK | MB_ICONINFORMATION);
}

// Pair numbers as the markers show them, from 1: "3", "3 and 7", "2, 3 and 7".
QString PairNumbers(const std::vector<int>& indexes)
{
    // The list must not be empty, since takeLast needs an element; RefinePairs checks this first.
    // Indexes 1, 2 and 6 become "2", "3" and "7": "7" is taken off, the rest joins to "2, 3", and
    // the result is "2, 3 and 7". A single index leaves the list empty after takeLast and is
    // returned alone.
    QStringList numbers;
    for (const int index : indexes)
        numbers << QString::number(index + 1);
    const QString last = numbers.takeLast();
    return numbers.isEmpty() ? last : numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void TellPairsNotRefined(const std::vector<int>& unmatched)
{
    const QString text = unmatched.size() == 1
        ? QStringLiteral("Pair %1 could not be matched (flat texture, outside the overlap or too far off) and "
                         "stays where it was.")
        : QStringLiteral("Pairs %1 could not be matched (flat texture, outside the overlap or too far off) and "
                         "stay where they were.");
    fw::MessageBox(text.arg(PairNumbers(unmatched)), MB_OK | MB_ICONINFORMATION);
}

// Follows the merge prompt while the pairs define a mapping: what the merge may be expected to
// be off by, from how well the others bear out each pair, and what the crossed markers mean.
QString PairCheckText(const std::optional<PairErrors>& errors)
{
    // No errors means that the pairs define no mapping yet, so the merge prompt stands without an
    // addition.
    if (!errors)
        return QString();
    QString text;
    // A negative misalignment marks that no pair could be checked. With exactly the number of
    // pairs a merge needs there is none to spare for a check, which has its own wording. Otherwise
    // a misalignment of 1.26 with worstPair 2 reads "1.3 px, worst pair: 3", as the index counts
    // from 0 and the markers from 1.
    if (errors->expectedMisalignment < 0.0f && errors->errors.size() == MergePairsNeeded)
        text = QStringLiteral("   With 4 pairs none can be checked (\u2013): add more, spread over the photo.");
    else if (errors->expectedMisalignment < 0.0f)
        text = QStringLiteral("   No pair can be checked (\u2013): add more, spread over the photo.");
    else
        text = QStringLiteral("   Expected misalignment: %1 px, worst pair: %2.")
                   .arg(double(errors->expectedMisalignment), 0, 'f', 1)
                   .arg(errors->worstPair + 1);
    // `kept` holds a flag for each pair; one false is enough for the note, which follows whichever
    // text was chosen above.
    if (std::find(errors->kept.begin(), errors->kept.end(), false) != errors->kept.end())
        text += QStringLiteral("   Crossed pairs do not fit the others and are left out.");
    return text;
}

// Each of the two commands changes the pairs in one call, so it is one edit of the project.
void FindPairs(CMainFrame& frame)
{
    CViewDualMarker& dualMarker = FindWorkspaces()->dualMarker;
    PairSearchFailure failure = PairSearchFailure::None;
    {
        // The inner block ends the wait cursor before a message box can open.
        fw::WaitCursor wait;
        failure = dualMarker.FindPairs();
    }
    // A failed search leaves no undo step: the function returns before RecordEdit.
    if (failure != PairSearchFailure::None) {
        TellNoPairsFound(failure);
        return;
    }
    RecordEdit(frame, "Find pairs");
}

void RefinePairs(CMainFrame& frame)
{
    CViewDualMarker& dualMarker = FindWorkspaces()->dualMarker;
    std::vector<int> unmatched;
    {
        fw::WaitCursor wait;
        unmatched = dualMarker.RefinePairs();
    }
    // Recorded before the message, so the history is up to date while the box is open.
    RecordEdit(frame, "Refine pairs");
    if (!unmatched.empty())
        TellPairsNotRefined(unmatched);
}

void TellSaveFailed(const QString& path, HRESULT failure)
{
    // Used both when the write could not be prepared and when the encoding failed later. Both
    // values go into one arg call, so a "%2" inside the path is not taken for the second
    // placeholder.
    fw::MessageBox(QStringLiteral("The result could not be saved to \"%1\": %2")
                       .arg(path, CImageViewBase::SaveFailureText(failure)),
        MB_OK | MB_ICONWARNING);
}

void TellPeepholeCleared()
{
    fw::MessageBox(QStringLiteral("The peephole painted on the previous primary photo was cleared with it.\n\n"
                                  "Undo (Ctrl+Z) brings back that photo with its markers and its peephole."),
        MB_OK | MB_ICONINFORMATION);
}

// Choosing a photo is one edit of the project. A merge was made from the photos shown
// before, so it goes; its strokes are in the primary photo's pixels and stay, unless another
// primary photo takes its place.
void OpenImageInto(CMainFrame& frame, CViewMarker* CViewDualMarker::*pane)
{
    // `pane` is a pointer to member, so one function serves both photos; comparing it with
    // leftPane tells which one is being replaced.
    const WorkflowSpaces spaces = *FindWorkspaces();
    const bool primary = pane == &CViewDualMarker::leftPane;
    const PhotoChoice choice = spaces.dualMarker.OpenImage(spaces.dualMarker.*pane);
    bool peepholeCleared = false;
    if (choice != PhotoChoice::None && spaces.HasLaterSteps()) {
        spaces.crossfade->ForgetMerge();
        // The strokes are looked at before they are cleared, so the message appears only if
        // something was lost. A new secondary photo, a first primary photo (not Replaced) or an
        // empty peephole all give false, and the strokes stay.
        peepholeCleared = primary && choice == PhotoChoice::Replaced && !spaces.crossfade->GetStrokes().empty();
        if (peepholeCleared)
            spaces.crossfade->SetStrokes({});
    }
    // Comes after the merge and the strokes were dropped, so a single undo step covers the photo
    // and its peephole together.
    if (choice != PhotoChoice::None)
        RecordEdit(frame, peepholeCleared ? "Primary photo and its peephole" : primary ? "Primary photo" : "Secondary photo");
    frame.RefreshWorkspace();
    if (peepholeCleared)
        TellPeepholeCleared();
}

void ApplyMarkerColour(CMainFrame& frame)
{
    const auto* button = frame.GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR);
    if (!button)
        return;
    const COLORREF colour = button->GetColor();
    // The ribbon gives bytes from 0 to 255 and the markers take fractions from 0 to 1: a red of 51
    // becomes 51 / 255 = 0.2. Both panes get the same colour.
    const float red = float(GetRValue(colour)) / 255.0f;
    const float green = float(GetGValue(colour)) / 255.0f;
    const float blue = float(GetBValue(colour)) / 255.0f;
    const WorkflowSpaces spaces = *FindWorkspaces();
    spaces.PrimaryControl().SetMarkerColour(red, green, blue);
    spaces.SecondaryControl().SetMarkerColour(red, green, blue);
    RecordEdit(frame, "Marker colour");
}

void MergeImages(CMainFrame& frame)
{
    bool merged = false;
    {
        fw::WaitCursor wait;
        merged = Workflow().MergeIntoCrossfade();
    }
    // After a failed merge the step, the paint mode and the earlier result are left as they are
    // here.
    if (!merged) {
        TellMergeFailed();
        return;
    }
    const WorkflowSpaces spaces = *FindWorkspaces();
    CImageViewCrossfade& crossfade = spaces.CrossfadeControl();
    crossfade.SetPaintMode(true);
    // A result composed from an earlier merge no longer fits the new one, so it is dropped.
    spaces.CompositeControl().ClearImage();
    // The slider follows the control's fade, from fraction to percent: 0.5 becomes position 50.
    // The slider's own handler does the reverse division.
    if (auto* slider = frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_CROSSFADE))
        slider->SetPos(int(crossfade.GetFade() * 100.0f), true);
    // Switched last, when the crossfade control, the old result and the slider are already set for
    // the new merge.
    Workflow().SwitchToStep(StepCrossfade);
    // The merge shows the peephole painted so far.
    MarkModified(frame);
}

// Local alignment that fell back to the marker pairs is told once a merge; the log says why.
void TellLocalAlignmentFellBack()
{
    if (Workflow().TakeFallbackToTell())
        fw::MessageBox(QStringLiteral("Align locally could not follow the scene in these photos: they overlap too "
                                      "little outside the peephole, or show too little of one scene.\n\nThe "
                                      "secondary image is aligned by the marker pairs alone."),
            MB_OK | MB_ICONINFORMATION);
}

// The edge width and the seam serve the band modes only.
bool UsesEdge(const WorkflowSpaces&)
{
    // The workspaces are not needed; the parameter is there because EnableIn passes them to its
    // condition. The blur slider has the opposite case, Feather only, so in Gradient neither
    // slider is offered.
    const compose::BlendMode mode = Workflow().resultRecipe.mode;
    return mode == compose::BlendMode::SoftEdge || mode == compose::BlendMode::MultiBand;
}

// What the composite step asks for: the control the blend is tuned by.
int CompositePrompt(compose::BlendMode mode)
{
    switch (mode) {
    // Feather leaves the switch for the general save prompt below, which also catches a value
    // outside the enumeration.
    case compose::BlendMode::Feather: break;
    case compose::BlendMode::SoftEdge:
    case compose::BlendMode::MultiBand: return IDS_PROMPT_SAVE_EDGE;
    case compose::BlendMode::Gradient: return IDS_PROMPT_SAVE_GRADIENT;
    }
    return IDS_PROMPT_SAVE;
}

// Composed with the project's recipe, whose blur and edge the sliders show.
void ShowResult(CMainFrame& frame)
{
    fw::WaitCursor wait;
    // The sliders are set and the result is composed before the switch, so the composite step
    // opens with both matching the recipe.
    frame.ShowResultRecipe(Workflow().resultRecipe);
    Workflow().ComposeResult();
    Workflow().SwitchToStep(StepComposite);
    TellLocalAlignmentFellBack();
}

// One change of the project's result options: an undo step, and a shown result composed again.
template <class Change>
void ChangeResultOptions(CMainFrame& frame, const char* editName, Change change)
{
    {
        // The change is made on the project's own recipe and the result composed from it under one
        // wait cursor. RecordEdit comes after, so the undo step holds the finished change.
        fw::WaitCursor wait;
        change(Workflow().resultRecipe);
        Workflow().RecomposeResult();
    }
    RecordEdit(frame, editName);
    frame.RefreshWorkspace();
}

// The preview fits the secondary again: a wait on large photos.
void ToggleMatchTones(CMainFrame& frame)
{
    // Goes through SetMatchTones instead of writing the field, because the crossfade preview has
    // to take the setting as well. The recipe passed in is only read, to turn the current value
    // round.
    ChangeResultOptions(frame, "Match tones", [](compose::ResultRecipe& recipe) {
        Workflow().SetMatchTones(!recipe.matchTones);
    });
}

void ChooseBlendMode(CMainFrame& frame, compose::BlendMode mode)
{
    // Choosing the mode in use would compose the same result again and add an undo step that
    // changes nothing.
    if (Workflow().resultRecipe.mode == mode)
        return;
    ChangeResultOptions(frame, "Blend mode", [mode](compose::ResultRecipe& recipe) { recipe.mode = mode; });
}

void ApplySlider(CMainFrame& frame, UINT id, const char* editName, int compose::ResultRecipe::*value)
{
    const auto* slider = frame.GetRibbonBar().FindByID<fw::RibbonSlider>(id);
    // `value` is a pointer to member, so blur and edge share this code. With blurPercent at 20 and
    // the slider at 35, the recipe becomes 35 and one "Blur size" step is recorded; a second
    // command at 35 ends here. A ribbon without the slider ends here too.
    if (!slider || Workflow().resultRecipe.*value == slider->GetPos())
        return;
    ChangeResultOptions(frame, editName, [&](compose::ResultRecipe& recipe) { recipe.*value = slider->GetPos(); });
}

void TellPeepholeNotLoaded(const QString& failure)
{
    fw::MessageBox(QStringLiteral("The peephole was not loaded: %1.").arg(failure), MB_OK | MB_ICONWARNING);
}

// The peephole from an image: the strokes stay, drawn over it.
void LoadPeephole(CMainFrame& frame)
{
    fw::FileDialog dialog(true, QString(), QString(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
        QString::fromLatin1(ImageFileFilter));
    if (dialog.DoModal() != IDOK)
        return;
    const WorkflowSpaces spaces = *FindWorkspaces();
    PeepholeImageRead read;
    {
        fw::WaitCursor wait;
        // The primary photo's size is passed along because the peephole lies in that photo's
        // pixels.
        read = ReadPeepholeImage(dialog.GetPathName(), spaces.dualMarker.primaryCopy.size());
    }
    // An empty mask is the sign of failure, with the reason in `failure`. Nothing has been changed
    // yet, so the present peephole stays.
    if (read.mask.empty()) {
        TellPeepholeNotLoaded(read.failure);
        return;
    }
    spaces.CrossfadeControl().SetBaseMask(read.mask);
    RecordEdit(frame, "Load peephole");
    frame.RefreshWorkspace();
}

// The preview is aligned again: a wait on large photos. One edit of the project.
void ToggleAlignLocally(CMainFrame& frame)
{
    {
        fw::WaitCursor wait;
        // No RecomposeResult is needed as for the other options: this command is disabled in the
        // composite step, so no shown result depends on it at this point.
        Workflow().SetAlignLocally(!Workflow().resultRecipe.localAlignment);
    }
    RecordEdit(frame, "Align locally");
    frame.RefreshWorkspace();
    // Told after the wait cursor is gone and the new alignment has been recorded and redrawn.
    TellLocalAlignmentFellBack();
}

int JpegQuality(CMainFrame& frame)
{
    const auto* slider = frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_JPEG_QUALITY);
    // The ribbon may have loaded without its slider, since the frame does not check that; the save
    // then uses the default quality.
    return slider ? slider->GetPos() : imageview::DefaultJpegQuality;
}

// The encoding, seconds on a large photo, runs while the window goes on.
void SaveResult(CMainFrame& frame)
{
    fw::FileDialog dialog(false, QStringLiteral("png"), QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        QString::fromLatin1(ResultFilter));
    if (dialog.DoModal() == IDOK) {
        const QString path = dialog.GetPathName();
        HRESULT failure = S_OK;
        // Prepared on the window's thread, with the quality the slider has now; only the encoding
        // goes to the other thread. An empty result means that no save was started, and `failure`
        // tells why.
        if (std::optional<ResultWrite> write = Workflow().PrepareResultWrite(path, JpegQuality(frame), &failure)) {
            // The callback holds its own copy of the path because it runs after this function has
            // returned. Success needs no message.
            frame.SaveInBackground(std::move(*write), path, [path](bool saved, HRESULT writeFailure) {
                if (!saved)
                    TellSaveFailed(path, writeFailure);
            });
        } else {
            TellSaveFailed(path, failure);
        }
    }
    frame.RefreshWorkspace();
}

} // namespace

// Pairs each action with an update handler that states when it may run. The actions use
// FindWorkspaces and the later workspaces without a test, so the condition in the update handler
// has to cover whatever the action uses. Change the two together.
void CMainFrame::BindWorkflowCommands()
{
    // ---- Marking --------------------------------------------------------------------
    OnCommand(ID_BTN_PRIMARY, [this] { OpenImageInto(*this, &CViewDualMarker::leftPane); });
    OnUpdateCommand(ID_BTN_PRIMARY, [this](fw::CommandState* state) {
        EnableIn(state, StepMarking);
        // Every refresh of the command states recomputes the prompt too.
        UpdateHelpPrompt();
    });
    OnCommand(ID_BTN_SECONDARY, [this] { OpenImageInto(*this, &CViewDualMarker::rightPane); });
    OnUpdateCommand(ID_BTN_SECONDARY, [](fw::CommandState* state) { EnableIn(state, StepMarking); });
    OnCommand(ID_BTN_MARKER_COLOUR, [this] { ApplyMarkerColour(*this); });
    OnUpdateCommand(ID_BTN_MARKER_COLOUR, [](fw::CommandState* state) { EnableIn(state, StepMarking); });

    OnCommand(ID_BTN_FIND_PAIRS, [this] { FindPairs(*this); });
    OnUpdateCommand(ID_BTN_FIND_PAIRS, [](fw::CommandState* state) {
        EnableIn(state, StepMarking, [](const WorkflowSpaces& spaces) { return spaces.dualMarker.BothImagesShown(); });
    });
    OnCommand(ID_BTN_REFINE_PAIRS, [this] { RefinePairs(*this); });
    // Refining asks for as much as a merge does, so it is offered only once the pairs allow one.
    OnUpdateCommand(ID_BTN_REFINE_PAIRS, [](fw::CommandState* state) {
        EnableIn(state, StepMarking, [](const WorkflowSpaces& spaces) { return spaces.dualMarker.CanMerge(); });
    });
    OnCommand(ID_BTN_MERGE, [this] { MergeImages(*this); });
    OnUpdateCommand(ID_BTN_MERGE, [](fw::CommandState* state) {
        // MergeImages also uses the crossfade and composite controls, so pairs alone are not
        // enough: the later workspaces must exist.
        EnableIn(state, StepMarking,
            [](const WorkflowSpaces& spaces) { return spaces.HasLaterSteps() && spaces.dualMarker.CanMerge(); });
    });
    OnCommand(ID_BTN_CLEAR_MARKERS, [this] {
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        // Anything but Yes returns before the markers are touched, and no undo step is recorded.
        if (fw::MessageBox(QStringLiteral("Do you really want to remove all of the markers?"), MB_YESNO) != IDYES)
            return;
        spaces->PrimaryControl().ClearAllMarkers();
        RecordEdit(*this, "Clear markers");
    });
    OnUpdateCommand(ID_BTN_CLEAR_MARKERS, [](fw::CommandState* state) {
        EnableIn(state, StepMarking, [](const WorkflowSpaces& spaces) { return spaces.dualMarker.HasMarkers(); });
    });
    OnCommand(ID_BTN_REMOVE, [this] {
        // The index handed to RemoveMarker is valid because the update handler asks for a
        // selection of 0 or more.
        CImageViewMarker& primary = FindWorkspaces()->PrimaryControl();
        primary.RemoveMarker(primary.GetSelectedMarker(), true);
        RecordEdit(*this, "Remove marker");
    });
    OnUpdateCommand(ID_BTN_REMOVE, [](fw::CommandState* state) {
        EnableIn(state, StepMarking, [](const WorkflowSpaces& spaces) {
            return spaces.dualMarker.BothImagesShown() && spaces.PrimaryControl().GetSelectedMarker() >= 0;
        });
    });

    // ---- Crossfade ------------------------------------------------------------------
    OnCommand(ID_BTN_BACK_MARKER, [this] {
        // Going back adds no undo step; the project is only marked as changed.
        Workflow().SwitchToStep(StepMarking);
        MarkModified(*this);
    });
    OnUpdateCommand(ID_BTN_BACK_MARKER, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
    // The position is a percentage: 35 sets a fade of 0.35. No edit is recorded, so moving the
    // slider adds nothing to the history.
    OnCommand(ID_SLD_CROSSFADE, [this] {
        if (auto* slider = ribbonBar.FindByID<fw::RibbonSlider>(ID_SLD_CROSSFADE))
            FindWorkspaces()->CrossfadeControl().SetFade(float(slider->GetPos()) / 100.0f);
    });
    OnUpdateCommand(ID_SLD_CROSSFADE, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
    OnCommand(ID_BTN_PAINT, [] { FindWorkspaces()->CrossfadeControl().SetPaintMode(true); });
    OnUpdateCommand(ID_BTN_PAINT, [](fw::CommandState* state) {
        EnableIn(state, StepCrossfade);
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        // The later workspaces are asked for first, because CrossfadeControl is of use only when
        // they exist. Paint and Erase show one flag from both sides, so once they exist exactly
        // one of the two is checked.
        state->SetCheck(spaces && spaces->HasLaterSteps() && spaces->CrossfadeControl().IsPaintMode() ? 1 : 0);
    });
    OnCommand(ID_BTN_ERASE, [] { FindWorkspaces()->CrossfadeControl().SetPaintMode(false); });
    OnUpdateCommand(ID_BTN_ERASE, [](fw::CommandState* state) {
        EnableIn(state, StepCrossfade);
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        state->SetCheck(spaces && spaces->HasLaterSteps() && !spaces->CrossfadeControl().IsPaintMode() ? 1 : 0);
    });
    OnCommand(ID_BTN_CLEAR_PEEPHOLE, [this] {
        FindWorkspaces()->CrossfadeControl().ClearPeephole();
        RecordEdit(*this, "Clear peephole");
    });
    OnUpdateCommand(ID_BTN_CLEAR_PEEPHOLE, [](fw::CommandState* state) { EnableIn(state, StepCrossfade, HasStrokes); });
    // The project's, for the preview and the result: a shown result is composed again.
    OnCommand(ID_BTN_MATCH_TONES, [this] { ToggleMatchTones(*this); });
    OnUpdateCommand(ID_BTN_MATCH_TONES, [](fw::CommandState* state) {
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        const bool ready = spaces && spaces->HasLaterSteps();
        // Enabled in each step, unlike its neighbours, as soon as the later workspaces exist.
        state->Enable(ready);
        state->SetCheck(ready && CWorkflow::Get()->resultRecipe.matchTones ? 1 : 0);
    });
    OnCommand(ID_BTN_ALIGN_LOCALLY, [this] { ToggleAlignLocally(*this); });
    OnUpdateCommand(ID_BTN_ALIGN_LOCALLY, [](fw::CommandState* state) {
        const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
        const bool ready = spaces && spaces->HasLaterSteps();
        // Not offered in the composite step, which is why ToggleAlignLocally need not compose a
        // shown result again.
        state->Enable(ready && spaces->step != StepComposite);
        state->SetCheck(ready && Workflow().resultRecipe.localAlignment ? 1 : 0);
    });
    OnCommand(ID_BTN_COMPOSITE, [this] { ShowResult(*this); });
    OnCommand(ID_BTN_LOAD_PEEPHOLE, [this] { LoadPeephole(*this); });
    OnUpdateCommand(ID_BTN_LOAD_PEEPHOLE, [](fw::CommandState* state) { EnableIn(state, StepCrossfade); });
    OnUpdateCommand(ID_BTN_COMPOSITE, [](fw::CommandState* state) {
        // Without a peephole there is nothing to compose, so the step to the result stays closed.
        EnableIn(state, StepCrossfade, [](const WorkflowSpaces& spaces) { return spaces.CrossfadeControl().HasPeephole(); });
    });

    // ---- Result ---------------------------------------------------------------------
    OnCommand(ID_BTN_BACK_COMPOSITE, [this] {
        // The crossfade step opens with the brush painting, as it does after a merge, even if
        // Erase was chosen before.
        FindWorkspaces()->CrossfadeControl().SetPaintMode(true);
        Workflow().SwitchToStep(StepCrossfade);
    });
    OnUpdateCommand(ID_BTN_BACK_COMPOSITE, [](fw::CommandState* state) { EnableIn(state, StepComposite); });
    OnCommand(ID_SLD_BLUR, [this] {
        ApplySlider(*this, ID_SLD_BLUR, "Blur size", &compose::ResultRecipe::blurPercent);
    });
    OnCommand(ID_BTN_SEAM, [this] {
        ChangeResultOptions(*this, "Seam", [](compose::ResultRecipe& recipe) { recipe.seam = !recipe.seam; });
    });
    OnUpdateCommand(ID_BTN_SEAM, [](fw::CommandState* state) {
        EnableIn(state, StepComposite, UsesEdge);
        // The check mark may be asked for when there is no workflow; it is then off.
        const CWorkflow* workflow = CWorkflow::Get();
        state->SetCheck(workflow && workflow->resultRecipe.seam ? 1 : 0);
    });
    OnCommand(ID_SLD_EDGE, [this] { ApplySlider(*this, ID_SLD_EDGE, "Edge width", &compose::ResultRecipe::edge); });
    OnUpdateCommand(ID_SLD_EDGE, [](fw::CommandState* state) { EnableIn(state, StepComposite, UsesEdge); });
    for (const auto& command : {std::pair{ID_BTN_BLEND_FEATHER, compose::BlendMode::Feather},
             std::pair{ID_BTN_BLEND_SOFT, compose::BlendMode::SoftEdge},
             std::pair{ID_BTN_BLEND_MULTIBAND, compose::BlendMode::MultiBand},
             std::pair{ID_BTN_BLEND_GRADIENT, compose::BlendMode::Gradient}}) {
        // Named copies: clang 14 cannot capture a structured binding.
        const auto id = command.first;
        const compose::BlendMode mode = command.second;
        // Captured by value: the handlers are called long after the loop and its variables are
        // gone.
        OnCommand(id, [this, mode] { ChooseBlendMode(*this, mode); });
        OnUpdateCommand(id, [mode](fw::CommandState* state) {
            EnableIn(state, StepComposite);
            const CWorkflow* workflow = CWorkflow::Get();
            // The four buttons compare their own mode with the recipe's, so at most one of them is
            // checked.
            state->SetCheck(workflow && workflow->resultRecipe.mode == mode ? 1 : 0);
        });
    }
    OnUpdateCommand(ID_SLD_BLUR, [](fw::CommandState* state) {
        // Blur belongs to Feather alone; the edge slider and the seam take over in SoftEdge and
        // MultiBand.
        EnableIn(state, StepComposite, [](const WorkflowSpaces&) { return Workflow().resultRecipe.mode == compose::BlendMode::Feather; });
    });
    // A preference, set at any step and remembered for the next session; the next save uses it.
    OnCommand(ID_SLD_JPEG_QUALITY, [this] { fw::Application::Get()->WriteInt(JpegQualityEntry, JpegQuality(*this)); });
    OnUpdateCommand(ID_SLD_JPEG_QUALITY, [](fw::CommandState* state) { state->Enable(true); });
    OnCommand(ID_BTN_SAVE_RESULT, [this] { SaveResult(*this); });
    OnUpdateCommand(ID_BTN_SAVE_RESULT, [](fw::CommandState* state) { EnableIn(state, StepComposite); });
}

void CMainFrame::ShowResultRecipe(const compose::ResultRecipe& recipe)
{
    // A slider the ribbon lacks is passed over, and the other one is still set.
    for (const auto& [id, position] : {std::pair{ID_SLD_BLUR, recipe.blurPercent}, std::pair{ID_SLD_EDGE, recipe.edge}}) {
        if (auto* slider = ribbonBar.FindByID<fw::RibbonSlider>(id))
            slider->SetPos(position, true);
    }
}

void CMainFrame::RestoreSettings()
{
    fw::Application& application = *fw::Application::Get();
    // The first project was started before the crossfade workspace existed: its preview
    // takes the project's Match tones now.
    if (CWorkflow* workflow = CWorkflow::Get())
        workflow->SetMatchTones(workflow->resultRecipe.matchTones);
    // The slider keeps a remembered value within its range.
    if (auto* slider = ribbonBar.FindByID<fw::RibbonSlider>(ID_SLD_JPEG_QUALITY))
        slider->SetPos(application.GetInt(JpegQualityEntry, imageview::DefaultJpegQuality), true);
    // Does nothing while there is no crossfade workspace, whose control holds the brush.
    RestoreBrushSize();
    // The ribbon was given its states before: the box shows the setting at once, not only
    // after the first event.
    RefreshCommandStates();
}

void CMainFrame::UpdateHelpPrompt()
{
    const std::optional<WorkflowSpaces> spaces = FindWorkspaces();
    // Before the workspaces exist the prompt set when the bar was made stays.
    if (!spaces)
        return;
    // Asked before the step, so a running save hides the step's own prompt. Seconds are cut to
    // whole numbers: 3.9 seconds into saving result.png the addition reads "result.png   3 s".
    if (IsSavingResult()) {
        SetHelpPrompt(IDS_PROMPT_SAVING,
            QStringLiteral("   %1   %2 s").arg(QFileInfo(savePath).fileName()).arg(int(resultSave.ElapsedSeconds())));
        return;
    }
    switch (spaces->step) {
    case StepComposite: SetHelpPrompt(CompositePrompt(Workflow().resultRecipe.mode)); return;
    // Strokes already painted change the advice from painting to erasing.
    case StepCrossfade: SetHelpPrompt(HasStrokes(*spaces) ? IDS_PROMPT_ERASE : IDS_PROMPT_PAINT); return;
    case StepMarking: break;
    }
    CViewDualMarker& dualMarker = spaces->dualMarker;
    // Goes from what is missing first to what is ready. CanMerge is asked before HasMarkers,
    // because pairs that allow a merge are markers too and would otherwise keep the advice to drag
    // them.
    if (!dualMarker.BothImagesShown())
        SetHelpPrompt(IDS_PROMPT_SELECT_IMAGES);
    else if (dualMarker.CanMerge())
        SetHelpPrompt(IDS_PROMPT_MERGE, PairCheckText(dualMarker.CurrentPairErrors()));
    else if (dualMarker.HasMarkers())
        SetHelpPrompt(IDS_PROMPT_DRAG_POINTS);
    else
        SetHelpPrompt(IDS_PROMPT_MARK_POINTS);
}
