/*
 * Checks when a project counts as changed, what undo and redo restore, and what becomes of unsaved
 * changes when the project is left. One table of changes drives both the tests of the modified
 * mark and those of the undo history; a second table lists the ways to leave a project. Projects
 * are written to files and opened through the application, which gives a known saved state to
 * compare with. Answers for dialogs have to be queued before the command that asks, and recorded
 * questions are cleared where a test should see only later ones.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/MouseInput.h"

#include "platform/framework/Resources.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonDefinition.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace apptest {
namespace {

using Kind = fw::ScriptedDialogProvider::Question::Kind;

// Public: the tables of changes below act through it.
class UnsavedChangesTest : public AppFixture {
public:
    using AppFixture::dialogs;
    using AppFixture::Frame;
    using AppFixture::PrimaryImage;
    using AppFixture::SecondaryImage;

    CImageViewMarker& PrimaryControl() const { return DualMarker().leftPane->markerControl; }

    QString OpenProject(const QString& name, const Project& project)
    {
        const QString path = WriteFile(name, ProjectBytes(project));
        // Not a fatal assertion, because those return without a value and this method has to
        // return the path.
        EXPECT_NE(application->OpenDocumentFile(path), nullptr);
        // Drops whatever was asked while opening, so a test that counts questions sees only those
        // it causes itself.
        dialogs->ClearQuestions();
        return path;
    }

    // A right click in the middle of the primary image: one marker pair.
    void AddMarker()
    {
        // The point is given in image pixels and converted to client coordinates, so the marker
        // lands on the same spot of the photo at whatever zoom the pane has.
        Click(PrimaryControl(), Qt::RightButton, ClientPointOf(PrimaryControl(), 40.0f, 30.0f));
    }

    void PaintStroke()
    {
        // Here the points are client pixels: the drag runs 60 across and 20 down through the
        // centre of the control.
        const QPoint centre = CrossfadeControl().rect().center();
        Drag(CrossfadeControl(), Qt::RightButton, centre - QPoint(30, 10), centre + QPoint(30, 10));
    }

    void Drop(const QString& path)
    {
        // Both events hold only a pointer to this object. It can live on the stack because
        // sendEvent handles each event before it returns.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(path)});
        // A real drag enters the window before it drops, so the frame gets the chance to accept
        // the files first.
        QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Frame(), &enter);
        QDropEvent drop(QPointF(200, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Frame(), &drop);
    }

    std::size_t PrimaryMarkerCount() const { return PrimaryControl().GetMarkers().size(); }
};

// ---- The modified mark -------------------------------------------------------------------

struct ChangeCase {
    const char* name;
    // GoogleTest finds this friend through its argument and prints the name of the case instead of
    // its raw bytes.
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
    int pairs;        // of the project the change starts from
    bool withStrokes; // with 4 pairs: the project opens in the crossfade step
    bool undoable;    // a step of the undo history
    // Receives the running test, and through it reaches the frame, the dialogs and the controls. A
    // failed assertion inside ends only this function, not the test that called it.
    std::function<void(UnsavedChangesTest&)> change;
};

// Holds the parameter and the call that applies it. UndoTest derives from this class to use both
// with the same table.
class ModifiedMarkTest : public UnsavedChangesTest, public testing::WithParamInterface<ChangeCase> {
protected:
    void Change() { GetParam().change(*this); }
};

TEST_P(ModifiedMarkTest, EveryChangeOfTheProjectMarksItAndSavingClearsTheMark)
{
    Start();
    const QString path = OpenProject("graf.fotoweld", ImageProject(GetParam().pairs, GetParam().withStrokes));
    // Has to hold before the change, or the mark found afterwards would not prove that the change
    // set it.
    ASSERT_FALSE(Document().IsModified());
    // "[*]" is Qt's placeholder for the modified mark. The widget's title keeps it as written,
    // while the window handle's title, checked below, has an asterisk there for a changed project
    // and nothing for an unchanged one.
    EXPECT_EQ(Frame().windowTitle(), "graf.fotoweld[*] - Fotoweld");
    EXPECT_FALSE(Frame().isWindowModified());

    Change();

    EXPECT_TRUE(Document().IsModified());
    EXPECT_TRUE(Frame().isWindowModified());
    ASSERT_NE(Frame().windowHandle(), nullptr);
    EXPECT_EQ(Frame().windowHandle()->title(), "graf.fotoweld* - Fotoweld");
    // The project already has a path, so saving needs no file dialog and no answer is queued for
    // one.
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(Frame().windowHandle()->title(), "graf.fotoweld - Fotoweld");
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// Every row names the project to start from and one change to make in it. A change marked as
// undoable has to alter something that EditedState compares, because UndoTest insists on a
// difference.
const ChangeCase changeCases[] = {
    {"ImageChosen", 0, false, true,
        [](UnsavedChangesTest& test) {
            // The secondary photo is used for the primary pane, so the path differs from the one
            // the project was opened with.
            test.dialogs->AnswerFileDialog(QString::fromStdString(test.SecondaryImage()));
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_PRIMARY));
        }},
    {"MarkerAdded", 0, false, true, [](UnsavedChangesTest& test) { test.AddMarker(); }},
    {"MarkerMoved", 4, false, true,
        [](UnsavedChangesTest& test) {
            CImageViewMarker& control = test.PrimaryControl();
            // The project with four pairs has a marker at (84, 10), so the drag picks it up there
            // and leaves it at (70, 20).
            Drag(control, Qt::LeftButton, ClientPointOf(control, 84, 10), ClientPointOf(control, 70, 20));
        }},
    {"MarkerRemoved", 4, false, true,
        [](UnsavedChangesTest& test) {
            // The click selects the marker at (84, 10), and the remove command then acts on the
            // selection.
            Click(test.PrimaryControl(), Qt::LeftButton, ClientPointOf(test.PrimaryControl(), 84, 10));
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_REMOVE));
        }},
    {"MarkersCleared", 4, false, true,
        [](UnsavedChangesTest& test) {
            // The command asks before it clears, so the answer has to be waiting. The question is
            // dropped again below, because the test expects no messages at its end.
            test.dialogs->AnswerMessageBox(IDYES);
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_CLEAR_MARKERS));
            test.dialogs->ClearQuestions(); // the command's own question
        }},
    {"MarkerColourChanged", 4, false, true,
        [](UnsavedChangesTest& test) {
            // The colour is put into the button first; the command sent next then applies it to
            // the markers.
            test.Frame().GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR)->SetColor(RGB(255, 0, 0));
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_MARKER_COLOUR));
        }},
    {"Merged", 4, false, false, [](UnsavedChangesTest& test) { ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_MERGE)); }},
    {"SecondaryChosenOverPairs", 4, false, true,
        [](UnsavedChangesTest& test) {
            // As in the first row, the other photo is chosen so that the path really changes, here
            // with pairs already placed.
            test.dialogs->AnswerFileDialog(QString::fromStdString(test.PrimaryImage()));
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_SECONDARY));
        }},
    {"MergeUndone", 4, true, false,
        [](UnsavedChangesTest& test) { ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_BACK_MARKER)); }},
    {"StrokePainted", 4, true, true, [](UnsavedChangesTest& test) { test.PaintStroke(); }},
    {"StrokeErased", 4, true, true,
        [](UnsavedChangesTest& test) {
            // With erasing switched on, the drag that otherwise paints a stroke erases instead.
            ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_ERASE));
            test.PaintStroke();
        }},
    {"PeepholeCleared", 4, true, true,
        [](UnsavedChangesTest& test) { ASSERT_TRUE(test.Frame().SendCommand(ID_BTN_CLEAR_PEEPHOLE)); }},
};

// The case name becomes part of the test name, so it has to be unique in the table and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Changes, ModifiedMarkTest, testing::ValuesIn(changeCases),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- Undo and redo -----------------------------------------------------------------------

// What the history restores, as values.
struct EditedState {
    std::string primaryPhoto;
    std::string secondaryPhoto;
    std::vector<std::pair<float, float>> primary;
    std::vector<std::pair<float, float>> secondary;
    std::vector<PeepholeStroke> strokes;
    std::array<float, 3> colour;

    // Compares member by member and floats exactly, so undo has to bring back the stored values
    // and not merely close ones.
    bool operator==(const EditedState&) const = default;
};

// Uses the parameter and Change of ModifiedMarkTest. The tests written for that fixture do not run
// again under this one.
class UndoTest : public ModifiedMarkTest {
protected:
    // Takes only the coordinates, so anything else a marker holds does not enter the comparison.
    static std::vector<std::pair<float, float>> Places(const CImageViewMarker& control)
    {
        std::vector<std::pair<float, float>> places;
        for (const Marker& marker : control.GetMarkers())
            places.emplace_back(marker.x, marker.y);
        return places;
    }

    EditedState State() const
    {
        // Only red, green and blue are compared; alpha is left out.
        const D2D1_COLOR_F& colour = PrimaryControl().GetMarkerColour();
        // The values have to follow the order in which EditedState declares them. The two paths
        // share a type, as do the two lists of places, so a swapped pair would still compile.
        return {DualMarker().leftPane->imagePath, DualMarker().rightPane->imagePath, Places(PrimaryControl()),
            Places(DualMarker().rightPane->markerControl), application->pViewCrossfade->GetStrokes(),
            {colour.r, colour.g, colour.b}};
    }
};

TEST_P(UndoTest, UndoAndRedoRestoreTheExactListsAndTheMarkFollowsToTheSavedState)
{
    Start();
    OpenProject("graf.fotoweld", ImageProject(GetParam().pairs, GetParam().withStrokes));
    const EditedState before = State();
    // Opening a project leaves no step to undo, so the only one found later is the change under
    // test.
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));

    Change();
    const EditedState after = State();
    if (!GetParam().undoable) {
        // A merge and going back are not steps: nothing before them can be undone.
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
        return;
    }
    // Without a real difference, the comparisons after undo and redo would pass even if neither
    // did anything.
    ASSERT_NE(after, before);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(State(), before);
    // The one undo leads back to the state the file holds, so the mark goes out; the redo below
    // leaves that state and sets it again.
    EXPECT_FALSE(Document().IsModified());
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(State(), after);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
}

INSTANTIATE_TEST_SUITE_P(Changes, UndoTest, testing::ValuesIn(changeCases),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(UnsavedChangesTest, SelectingAMarkerOrChoosingAModeChangesNothing)
{
    Start();
    OpenProject("p.fotoweld", ImageProject(4, true));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_ERASE));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));
    // Going back to the marking step counts as a change, so the flag is reset here to test the
    // click alone.
    Document().SetModifiedFlag(false);
    Click(PrimaryControl(), Qt::LeftButton, ClientPointOf(PrimaryControl(), 84, 10));
    // Shows that the click hit a marker. A click that missed would leave the project unchanged too
    // and prove nothing.
    EXPECT_GE(PrimaryControl().GetSelectedMarker(), 0);
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(UnsavedChangesTest, OpenAndNewClearTheMark)
{
    Start();
    const QString path = OpenProject("p.fotoweld", ImageProject(0, false));
    AddMarker();
    // New asks about the added marker first; No lets it go on without saving.
    dialogs->AnswerMessageBox(IDNO);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_NEW));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(Frame().windowTitle(), "Untitled[*] - Fotoweld");
    // The project opened last is the first entry of the recent list.
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(Document().GetPathName(), path);
    EXPECT_FALSE(Document().IsModified());
}

// ---- The question before the project is closed ---------------------------------------------

enum class Leave { New, Open, Recent, Drop, Close, Exit };

struct LeaveCase {
    const char* name;
    friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
    Leave leave;
};

// Every case starts with `graf` open and one marker that its file does not have yet. The tests
// then leave the project and compare both the document and the file with that start.
class SaveQuestionTest : public UnsavedChangesTest, public testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override
    {
        UnsavedChangesTest::SetUp();
        Start();
        // Opened before `graf`, so that it is the second entry of the recent list, which is the
        // one the Recent case picks.
        other = OpenProject("other.fotoweld", ImageProject(4, true));
        graf = OpenProject("graf.fotoweld", ImageProject(0, false));
        AddMarker();
        ASSERT_TRUE(Document().IsModified());
    }

    // Leaves the modified project the way the case names (Open, Recent and Drop go to `other`).
    void LeaveProject()
    {
        switch (GetParam().leave) {
        case Leave::New: Frame().SendCommand(ID_FILE_NEW); break;
        case Leave::Open:
            dialogs->AnswerFileDialog(other);
            Frame().SendCommand(ID_FILE_OPEN);
            break;
        case Leave::Recent: Frame().SendCommand(ID_FILE_MRU_FILE1 + 1); break;
        case Leave::Drop: Drop(other); break;
        case Leave::Close: Frame().close(); break;
        case Leave::Exit: Frame().SendCommand(ID_APP_EXIT); break;
        }
        QCoreApplication::processEvents(); // a closed frame goes once its close handling returns
    }

    // Closing and exiting remove the main frame, so that is looked at first, before the document
    // is asked for anything. In the other cases the project has been left once the document's path
    // is no longer that of `graf`.
    bool Left() const
    {
        if (!application->GetMainFrame())
            return true;
        return Document().GetPathName() != graf;
    }

    QString other;
    QString graf;
};

TEST_P(SaveQuestionTest, CancelChangesNothing)
{
    dialogs->AnswerMessageBox(IDCANCEL);
    LeaveProject();
    // The list must hold exactly this one question, which also makes it the last one, whose type
    // is checked next.
    ASSERT_EQ(Messages(), QStringList{"Save changes to " + graf + "?"});
    EXPECT_EQ(dialogs->Questions().back().type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    // Fatal, because the checks below need the frame and the document to be there still.
    ASSERT_FALSE(Left());
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(PrimaryMarkerCount(), 1u);
    // The file still equals the project without pairs, so the added marker was not written.
    EXPECT_EQ(ReadFile(graf), ProjectBytes(ImageProject(0, false)));
}

TEST_P(SaveQuestionTest, NoDiscardsTheChanges)
{
    dialogs->AnswerMessageBox(IDNO);
    LeaveProject();
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Left());
    EXPECT_EQ(ReadFile(graf), ProjectBytes(ImageProject(0, false)));
}

TEST_P(SaveQuestionTest, YesSavesToTheProjectFile)
{
    // The expected bytes come from saving the changed project to a second file. The flag is then
    // set again so that leaving still asks, and the answer has to bring the same bytes into
    // `graf`.
    const QByteArray changed = SaveAs("changed.fotoweld");
    Document().SetModifiedFlag(true);
    dialogs->AnswerMessageBox(IDYES);
    LeaveProject();
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Left());
    EXPECT_EQ(ReadFile(graf), changed);
}

const LeaveCase leaveCases[] = {{"New", Leave::New}, {"Open", Leave::Open}, {"Recent", Leave::Recent},
    {"Drop", Leave::Drop}, {"Close", Leave::Close}, {"Exit", Leave::Exit}};

INSTANTIATE_TEST_SUITE_P(Leaving, SaveQuestionTest, testing::ValuesIn(leaveCases),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(UnsavedChangesTest, YesOnAnUntitledProjectAsksForANameAndCancellingThatCancelsTheAction)
{
    Start();
    // Choosing a photo is enough to change an untitled project, so New has something to ask about.
    dialogs->AnswerFileDialog(QString::fromStdString(PrimaryImage()));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_PRIMARY));
    dialogs->ClearQuestions();

    dialogs->AnswerMessageBox(IDYES); // the Save As dialog that follows is cancelled
    Frame().SendCommand(ID_FILE_NEW);
    ASSERT_EQ(dialogs->Questions().size(), 2u);
    EXPECT_EQ(dialogs->Questions()[0].text, "Save changes to Untitled?");
    EXPECT_EQ(dialogs->Questions()[1].kind, Kind::File);
    // Cancelling the file dialog stops New as a whole: the project keeps its photo and stays
    // marked as changed.
    EXPECT_TRUE(Document().IsModified());
    EXPECT_TRUE(DualMarker().leftPane->markerControl.HasImage());

    const QString named = folder.filePath("named.fotoweld");
    // Two answers are needed this time, Yes for the question and a file name for the dialog that
    // follows it.
    dialogs->AnswerMessageBox(IDYES);
    dialogs->AnswerFileDialog(named);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_NEW));
    EXPECT_FALSE(DualMarker().leftPane->markerControl.HasImage());
    EXPECT_FALSE(Document().IsModified());
    // A saved project begins with one byte that holds the length of the primary photo's path, so a
    // path of 60 characters gives a first byte of 60. This shows that the chosen photo reached the
    // file.
    EXPECT_TRUE(ReadFile(named).startsWith(char(PrimaryImage().size())));
}

TEST_F(UnsavedChangesTest, KeysMenuAndQuickAccessReachUndoAndRedo)
{
    Start();
    OpenProject("graf.fotoweld", ImageProject(0, false));
    AddMarker();
    auto press = [this](Qt::KeyboardModifiers modifiers, int key) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&Frame(), &down);
    };
    press(Qt::ControlModifier, Qt::Key_Z);
    EXPECT_EQ(PrimaryMarkerCount(), 0u);
    press(Qt::ControlModifier, Qt::Key_Y);
    EXPECT_EQ(PrimaryMarkerCount(), 1u);
    // Undone once more to leave something for Ctrl+Shift+Z, the second key combination for redo.
    press(Qt::ControlModifier, Qt::Key_Z);
    press(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    EXPECT_EQ(PrimaryMarkerCount(), 1u);

    // The quick access bar and the menu are checked in the resources they are built from, so no
    // menu has to be opened.
    const fw::RibbonDefinition ribbon = *fw::RibbonDefinition::Parse(fw::Resources::Module().ribbons.at(IDR_RIBBON));
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO})
        EXPECT_NE(std::find(ribbon.quickAccess.begin(), ribbon.quickAccess.end(), id), ribbon.quickAccess.end()) << id;
    std::vector<UINT> editCommands;
    for (const fw::MenuItem& popup : fw::Resources::Module().menus.at(IDR_MAINFRAME).children) {
        // The popup is found by its text, including the ampersand that marks its access key.
        if (popup.text == "&Edit") {
            for (const fw::MenuItem& entry : popup.children)
                editCommands.push_back(entry.command);
        }
    }
    // Undo and redo have to be the first two entries, in this order; what follows them is not
    // compared.
    EXPECT_EQ(std::vector<UINT>(editCommands.begin(), editCommands.begin() + 2), (std::vector<UINT>{ID_EDIT_UNDO, ID_EDIT_REDO}));
}

TEST_F(UnsavedChangesTest, HistoryIsBoundedAndTheMarkStaysWhenTheSavedStateFellOff)
{
    Start();
    OpenProject("graf.fotoweld", ImageProject(0, false));
    // The loop runs once more than the history can hold, which pushes out the oldest step. With a
    // limit of 100 it would add 101 markers, and 100 undos would leave 1.
    for (int i = 0; i <= fw::Document::UndoLimit; ++i)
        AddMarker();
    EXPECT_EQ(Document().GetUndoHistory().count(), fw::Document::UndoLimit);
    while (Enabled(ID_EDIT_UNDO))
        ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(PrimaryMarkerCount(), 1u);
    // The saved state had no markers and can no longer be reached, so the project stays changed
    // even with nothing left to undo.
    EXPECT_TRUE(Document().IsModified());
}

// A command that replaces the markers of both images (finding pairs, for one) records one step.
TEST_F(UnsavedChangesTest, ReplacingBothMarkerListsIsOneStep)
{
    Start();
    OpenProject("graf.fotoweld", ImageProject(2, false));
    // Neither SetMarkers call records a step. RecordEdit comes after both, so that one step covers
    // the two lists together.
    DualMarker().leftPane->markerControl.SetMarkers({{1, 2}, {3, 4}, {5, 6}});
    DualMarker().rightPane->markerControl.SetMarkers({{7, 8}, {9, 10}, {11, 12}});
    Document().RecordEdit("Find pairs");
    EXPECT_EQ(Document().GetUndoHistory().count(), 1);
    EXPECT_EQ(Document().GetUndoHistory().undoText(), "Find pairs");
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    // The project was opened with two pairs, so one undo takes both lists from three markers back
    // to two. That is the saved state again, and the mark goes out.
    EXPECT_EQ(PrimaryMarkerCount(), 2u);
    EXPECT_EQ(DualMarker().rightPane->markerControl.GetMarkers().size(), 2u);
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(UnsavedChangesTest, UndoingAStrokeFromTheMarkingStepShowsTheCrossfade)
{
    Start();
    OpenProject("graf.fotoweld", ImageProject(4, true));
    // A third stroke on top of the two from the file; it is the step undone below.
    PaintStroke();
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BACK_MARKER));
    // A stroke cannot be seen in the marking step, so undoing it also switches to the crossfade,
    // where the result shows.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
}

} // namespace
} // namespace apptest
