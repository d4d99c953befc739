/*
 * Walks the application through its three steps, marking, crossfade and composite, and checks the
 * step, the visible workspace, the command states and the help prompt on the way. Input comes as
 * ribbon commands, slider values, key events and synthesised mouse actions; an answer to a dialog
 * is put in the script before the command that opens it, and the recorded questions are read
 * afterwards. The order of the helpers matters: merging needs both images and four pairs, and
 * showing the result needs a painted stroke. A table of commands is also run through all three
 * steps, one test for each row.
 */
#include "tests/app/WorkflowFixture.h"

#include "tests/app/ResultSaving.h"

#include "platform/framework/FileDialog.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/Resources.h"
#include "res/Resource.h"
#include "tests/support/FileBytes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

namespace {

fw::RibbonSlider& Slider(CMainFrame& frame, UINT id)
{
    auto* slider = frame.GetRibbonBar().FindByID<fw::RibbonSlider>(id);
    EXPECT_NE(slider, nullptr);
    return *slider;
}

// Largest difference of any channel between the written B, G, R file and a presented frame.
int LargestDifference(const cv::Mat& written, const QImage& shown)
{
    // The conversion fixes the layout at three bytes per pixel in R, G, B order, so the index
    // below holds whatever format the frame was presented in.
    const QImage rgb = shown.convertToFormat(QImage::Format_RGB888);
    int largest = 0;
    for (int y = 0; y < written.rows; ++y) {
        const uchar* file = written.ptr<uchar>(y);
        const uchar* screen = rgb.constScanLine(y);
        for (int x = 0; x < written.cols; ++x) {
            // The file's channels run the other way round: for red, c is 0, so screen byte 3x is
            // compared with file byte 3x + 2. The loops follow the size of the file, so the caller
            // checks first that both images are equally large.
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(file[3 * x + 2 - c]) - int(screen[3 * x + c])));
        }
    }
    return largest;
}

// Copies the coordinates out, so that a list taken now can be compared with the markers after
// later steps. The comparison is exact, without a tolerance.
std::vector<std::pair<float, float>> Positions(const CImageViewMarker& control)
{
    std::vector<std::pair<float, float>> positions;
    for (const Marker& marker : control.GetMarkers())
        positions.emplace_back(marker.x, marker.y);
    return positions;
}

} // namespace

using WorkflowTest = WorkflowFixture;

TEST_F(WorkflowTest, UserPathFromTwoPhotosToASavedResultAndBack)
{
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SELECT_IMAGES));
    ExpectOnlyVisible(app.pViewDualMarker);
    OpenImages();
    Idle();
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_MARK_POINTS));

    // Three pairs are one short. A homography has eight unknowns and each pair gives two
    // equations, so four pairs are the least that can define one.
    AddPairsUpTo(3);
    EXPECT_EQ(Secondary().GetMarkers().size(), 3u);
    EXPECT_FALSE(Enabled(ID_BTN_MERGE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_DRAG_POINTS));
    AddPairsUpTo(4);
    ASSERT_EQ(Secondary().GetMarkers().size(), 4u);
    EXPECT_TRUE(Enabled(ID_BTN_MERGE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_MERGE));

    // Drag the secondary's first marker a little: only that marker moves.
    const Marker before = Secondary().GetMarkers()[0];
    // Markers are kept in image coordinates but the mouse works in client pixels, so the marker's
    // place is converted before it can be gripped.
    const QPoint grip = ClientPointOf(Secondary(), before.x, before.y);
    Drag(Secondary(), Qt::LeftButton, grip, grip + QPoint(12, 8));
    // The 12 by 8 pixel drag covers an image distance that depends on the zoom, so only a movement
    // of more than 2 in each direction is asked for.
    EXPECT_GT(Secondary().GetMarkers()[0].x, before.x + 2.0f);
    EXPECT_GT(Secondary().GetMarkers()[0].y, before.y + 2.0f);
    // Taken after the drag, so the comparison at the end also shows that the moved marker keeps
    // its new place through merge and return.
    const auto primaryMarkers = Positions(Primary());
    const auto secondaryMarkers = Positions(Secondary());

    ASSERT_TRUE(frame->SendCommand(ID_BTN_MERGE));
    EXPECT_EQ(Step(), StepCrossfade);
    ExpectOnlyVisible(app.pViewCrossfade);
    EXPECT_EQ(Slider(*frame, ID_SLD_CROSSFADE).GetPos(), 50);
    EXPECT_EQ(Checked(ID_BTN_PAINT), 1);
    // Nothing is painted yet, and without a stroke there is no result to show.
    EXPECT_FALSE(Enabled(ID_BTN_COMPOSITE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_PAINT));

    const QPoint centre = Crossfade().rect().center();
    Drag(Crossfade(), Qt::RightButton, centre - QPoint(80, 30), centre + QPoint(80, 30));
    Idle();
    EXPECT_TRUE(Crossfade().HasStrokes());
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_ERASE));

    // The deep copy keeps this picture as it is while the control goes on to present other frames.
    const QImage halfFaded = Crossfade().PresentedFrame().copy();
    Slider(*frame, ID_SLD_CROSSFADE).setValue(20); // as the user's drag reports it
    // The slider counts in percent and the control in fractions: position 20 becomes a fade of
    // 0.2.
    EXPECT_FLOAT_EQ(Crossfade().GetFade(), 0.2f);
    EXPECT_NE(Crossfade().PresentedFrame(), halfFaded);

    ASSERT_TRUE(frame->SendCommand(ID_BTN_ERASE));
    EXPECT_EQ(Checked(ID_BTN_ERASE), 1);
    // Sets a value other than 50 beforehand, so that the 50 read after the command shows that
    // entering the composite step resets the slider.
    Slider(*frame, ID_SLD_BLUR).SetPos(80);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_COMPOSITE));
    EXPECT_EQ(Step(), StepComposite);
    ExpectOnlyVisible(app.pViewComposite);
    EXPECT_EQ(Slider(*frame, ID_SLD_BLUR).GetPos(), 50);
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SAVE));

    // Assigning a cv::Mat shares its pixels. The clone has its own, so a new blur cannot change
    // the reference as well.
    const cv::Mat resultAt50 = Composite().GetResultImage().clone();
    Slider(*frame, ID_SLD_BLUR).setValue(90);
    // The L1 norm adds up the absolute differences of all channel values, so a single changed
    // value is enough to make it positive.
    EXPECT_GT(cv::norm(Composite().GetResultImage(), resultAt50, cv::NORM_L1), 0.0);

    const QString resultPath = folder.filePath(QStringLiteral("result.png"));
    ASSERT_TRUE(SaveResultThroughWindow(*frame, *dialogs, resultPath));
    const cv::Mat written = cv::imread(QFile::encodeName(resultPath).toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(written.cols, int(Composite().GetImageWidth()));
    ASSERT_EQ(written.rows, int(Composite().GetImageHeight()));
    // The control shown at the image's own size, fitted: one client pixel per image pixel.
    Composite().setGeometry(0, 0, written.cols, written.rows);
    Composite().OnSize(0, written.cols, written.rows);
    Composite().SetZoom(1.0, false);
    const imageview::WorldRect& extent = Composite().GetImageRect();
    // Panning to the middle of the image's extent centres it; with a zoom of 1 and a control as
    // large as the image, pixel meets pixel and nothing is resampled.
    Composite().SetPanOffsetFade((extent.left + extent.right) / 2, (extent.top + extent.bottom) / 2);
    ASSERT_EQ(Composite().PresentedFrame().size(), QSize(written.cols, written.rows));
    // One level per channel is allowed, so a rounding step between the file and the screen does
    // not count as a difference.
    EXPECT_LE(LargestDifference(written, Composite().PresentedFrame()), 1);

    ASSERT_TRUE(frame->SendCommand(ID_BTN_BACK_COMPOSITE));
    EXPECT_EQ(Step(), StepCrossfade);
    ExpectOnlyVisible(app.pViewCrossfade);
    // Erase was the chosen tool when the crossfade step was left; coming back selects Paint again
    // rather than restoring that choice.
    EXPECT_EQ(Checked(ID_BTN_PAINT), 1);
    EXPECT_EQ(Checked(ID_BTN_ERASE), 0);

    ASSERT_TRUE(frame->SendCommand(ID_BTN_BACK_MARKER));
    EXPECT_EQ(Step(), StepMarking);
    ExpectOnlyVisible(app.pViewDualMarker);
    EXPECT_EQ(Positions(Primary()), primaryMarkers);
    EXPECT_EQ(Positions(Secondary()), secondaryMarkers);
    EXPECT_TRUE(Crossfade().HasStrokes()) << "going back discards nothing";
}

// ---- Enabling rules ---------------------------------------------------------------

struct EnablingCase {
    const char* name;
    // GoogleTest finds this through argument-dependent lookup when it prints a parameter. Without
    // it, a failure would show the raw bytes of the struct.
    friend void PrintTo(const EnablingCase& c, std::ostream* os) { *os << c.name; }
    UINT id;
    // The expected state of the command in each of the three steps, in the order in which the test
    // reaches them.
    bool marking;
    bool crossfade;
    bool composite;
};

// Each row is true in exactly one step, so each command is also checked to be disabled in the two
// others.
const EnablingCase enablingCases[] = {
    {"Primary", ID_BTN_PRIMARY, true, false, false},
    {"Secondary", ID_BTN_SECONDARY, true, false, false},
    {"Merge", ID_BTN_MERGE, true, false, false},
    {"ShowResult", ID_BTN_COMPOSITE, false, true, false},
    {"UndoMerge", ID_BTN_BACK_MARKER, false, true, false},
    {"UndoResult", ID_BTN_BACK_COMPOSITE, false, false, true},
    {"ClearMarkers", ID_BTN_CLEAR_MARKERS, true, false, false},
    {"RemoveMarker", ID_BTN_REMOVE, true, false, false},
    {"MarkerColour", ID_BTN_MARKER_COLOUR, true, false, false},
    {"Paint", ID_BTN_PAINT, false, true, false},
    {"Erase", ID_BTN_ERASE, false, true, false},
    {"ClearPeephole", ID_BTN_CLEAR_PEEPHOLE, false, true, false},
    {"SaveResult", ID_BTN_SAVE_RESULT, false, false, true},
    {"BlurSlider", ID_SLD_BLUR, false, false, true},
    {"CrossfadeSlider", ID_SLD_CROSSFADE, false, true, false},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// testing::TestWithParam would bring in a second Test base.
class EnablingTest : public WorkflowFixture, public testing::WithParamInterface<EnablingCase> {};

// Each step with everything its commands could ask for: four pairs, one selected, strokes.
TEST_P(EnablingTest, FollowsTheStep)
{
    const EnablingCase& command = GetParam();
    OpenImages();
    AddPairsUpTo(4);
    // RemoveMarker is enabled only with a valid selection, so its row depends on the newest pair
    // being selected after it is added.
    ASSERT_GE(Primary().GetSelectedMarker(), 0);
    EXPECT_EQ(Enabled(command.id), command.marking) << "marking";
    MergeAndPaint();
    EXPECT_EQ(Enabled(command.id), command.crossfade) << "crossfade";
    ASSERT_TRUE(frame->SendCommand(ID_BTN_COMPOSITE));
    EXPECT_EQ(Enabled(command.id), command.composite) << "composite";
}

// The row's name becomes the end of the test's name. GoogleTest requires these to be unique and
// made of letters, digits and underscores, so a new row must not contain spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Commands, EnablingTest, testing::ValuesIn(enablingCases),
    [](const testing::TestParamInfo<EnablingCase>& info) { return std::string(info.param.name); });

TEST_F(WorkflowTest, MarkingCommandsWaitForBothImages)
{
    dialogs->AnswerFileDialog(PrimaryPhoto());
    ASSERT_TRUE(frame->SendCommand(ID_BTN_PRIMARY));
    // Right clicks on the primary image while the secondary pane is still empty.
    AddPairsUpTo(1);
    EXPECT_TRUE(Primary().GetMarkers().empty()) << "a pair needs both images";
    EXPECT_FALSE(Enabled(ID_BTN_CLEAR_MARKERS));
    EXPECT_FALSE(Enabled(ID_BTN_MERGE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SELECT_IMAGES));
}

// At start-up the frame refreshes its commands before the later workspaces exist.
TEST_F(WorkflowTest, MarkingNeedsOnlyTheMarkingWorkspaceAndMergeTheOthersToo)
{
    // Only the application's pointers are cleared. The workspaces live on, and the saved pointers
    // are put back further down.
    CViewCrossfade* crossfade = std::exchange(app.pViewCrossfade, nullptr);
    CViewComposite* composite = std::exchange(app.pViewComposite, nullptr);
    EXPECT_TRUE(Enabled(ID_BTN_PRIMARY));
    OpenImages();
    AddPairsUpTo(4);
    // The prompt follows the pairs alone and already asks for the merge, while the command also
    // needs the two later workspaces.
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_MERGE));
    EXPECT_FALSE(Enabled(ID_BTN_MERGE));
    app.pViewCrossfade = crossfade;
    app.pViewComposite = composite;
    // Nothing but the two pointers has changed since the command was disabled, so they alone
    // account for the difference.
    EXPECT_TRUE(Enabled(ID_BTN_MERGE));
}

TEST_F(WorkflowTest, ClearMarkersAsksAndOnlyYesClears)
{
    OpenImages();
    AddPairsUpTo(2);
    dialogs->AnswerMessageBox(IDNO);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_CLEAR_MARKERS));
    ASSERT_EQ(dialogs->Questions().size(), 3u); // two file dialogs, then the question
    EXPECT_EQ(dialogs->Questions().back().text, QStringLiteral("Do you really want to remove all of the markers?"));
    EXPECT_EQ(dialogs->Questions().back().type, UINT(MB_YESNO));
    EXPECT_EQ(Primary().GetMarkers().size(), 2u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 2u);

    // The first answer is used up, so the second question needs its own.
    dialogs->AnswerMessageBox(IDYES);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_CLEAR_MARKERS));
    EXPECT_TRUE(Primary().GetMarkers().empty());
    EXPECT_TRUE(Secondary().GetMarkers().empty());
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_MARK_POINTS));
}

TEST_F(WorkflowTest, RemoveNeedsAValidSelectionAndRemovesThePair)
{
    OpenImages();
    AddPairsUpTo(3);
    // Indices start at 0, so the third pair, added last and therefore selected, is number 2.
    ASSERT_EQ(Primary().GetSelectedMarker(), 2);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_REMOVE));
    EXPECT_EQ(Primary().GetMarkers().size(), 2u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 2u);
    EXPECT_FALSE(Enabled(ID_BTN_REMOVE)) << "no selection after the removal";

    // Two pairs are left after the removal, which makes 1 the last valid index.
    Primary().SelectMarker(1);
    EXPECT_TRUE(Enabled(ID_BTN_REMOVE));
    Primary().SelectMarker(5); // past the list
    EXPECT_FALSE(Enabled(ID_BTN_REMOVE));
}

TEST_F(WorkflowTest, MarkerColourFromTheRibbonReachesBothControls)
{
    OpenImages();
    auto* button = frame->GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR);
    ASSERT_NE(button, nullptr);
    button->SetColor(RGB(128, 255, 128));
    ASSERT_TRUE(frame->SendCommand(ID_BTN_MARKER_COLOUR));
    for (const CImageViewMarker* control : {&Primary(), &Secondary()}) {
        const D2D1_COLOR_F& colour = control->GetMarkerColour();
        // 128 / 255 is 0.5019608. The literal is rounded to five places and lies about 8e-7 away,
        // more than EXPECT_FLOAT_EQ would accept, hence the explicit tolerance. 255 / 255 is
        // exactly 1.
        EXPECT_NEAR(colour.r, 0.50196f, 1e-5f);
        EXPECT_FLOAT_EQ(colour.g, 1.0f);
        EXPECT_NEAR(colour.b, 0.50196f, 1e-5f);
        EXPECT_FLOAT_EQ(colour.a, 1.0f);
    }
}

TEST_F(WorkflowTest, ClearPeepholeDisablesShowResultAndPromptsToPaint)
{
    OpenImages();
    AddPairsUpTo(4);
    MergeAndPaint();
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_ERASE));
    // Both commands and the prompt depend on the strokes, so removing these takes the step back to
    // its state just after the merge.
    ASSERT_TRUE(frame->SendCommand(ID_BTN_CLEAR_PEEPHOLE));
    EXPECT_FALSE(Crossfade().HasStrokes());
    EXPECT_FALSE(Enabled(ID_BTN_COMPOSITE));
    EXPECT_FALSE(Enabled(ID_BTN_CLEAR_PEEPHOLE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_PAINT));
}

TEST_F(WorkflowTest, HelpPromptShownAgainTellsTheCurrentState)
{
    // The command toggles the bar: this call hides it, and the same call further down shows it
    // again.
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_CAPTION_BAR));
    ASSERT_TRUE(frame->GetHelpPromptBar().isHidden());
    // Moves the application on to its next prompt while the bar is hidden, so a text kept from
    // before the hiding would be out of date.
    OpenImages();
    Idle();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_CAPTION_BAR));
    EXPECT_FALSE(frame->GetHelpPromptBar().isHidden());
    EXPECT_EQ(frame->GetHelpPromptBar().GetText(), fw::LoadString(IDS_PROMPT_MARK_POINTS));
}

TEST_F(WorkflowTest, CancelledSaveWritesNothingAndRedraws)
{
    OpenImages();
    AddPairsUpTo(4);
    MergeAndPaint();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_COMPOSITE));
    // SendCommand returns true for a command that was carried out, even though the user backed out
    // of its dialog.
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SAVE_RESULT)); // the script cancels
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    const fw::ScriptedDialogProvider::Question& question = dialogs->Questions().back();
    // Tells a save dialog from an open dialog, as both are recorded as questions with file
    // details.
    EXPECT_FALSE(question.file.open);
    EXPECT_EQ(question.file.defaultExtension, QStringLiteral("png"));
    EXPECT_EQ(question.file.flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
}

// ---- What the user is protected from ------------------------------------------------

TEST_F(WorkflowTest, CancelledOpenKeepsImagesAndMarkers)
{
    OpenImages();
    AddPairsUpTo(2);
    for (UINT command : {ID_BTN_PRIMARY, ID_BTN_SECONDARY}) {
        ASSERT_TRUE(frame->SendCommand(command)); // the script cancels
        EXPECT_TRUE(DualMarker().BothImagesShown());
        EXPECT_EQ(Primary().GetMarkers().size(), 2u);
        EXPECT_EQ(Secondary().GetMarkers().size(), 2u);
    }
}

TEST_F(WorkflowTest, UnreadableImageChangesNothingAndNamesTheFile)
{
    OpenImages();
    AddPairsUpTo(2);
    const QString broken = folder.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(WriteFileBytes(broken, "not an image"));
    // This copy shares the pane's pixels and keeps their buffer alive. The address cannot be
    // reused for another image, so finding the same address later proves that the image was not
    // replaced.
    const cv::Mat shownBefore = DualMarker().leftPane->image;

    dialogs->AnswerFileDialog(broken);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_PRIMARY));
    // The file dialog is recorded first and the message after it, so the last question is the
    // message about the file.
    const fw::ScriptedDialogProvider::Question& told = dialogs->Questions().back();
    EXPECT_EQ(told.kind, fw::ScriptedDialogProvider::Question::Kind::MessageBox);
    EXPECT_TRUE(told.text.contains(broken)) << told.text.toStdString();
    EXPECT_EQ(DualMarker().leftPane->imagePath, QFile::encodeName(PrimaryPhoto()).toStdString());
    EXPECT_EQ(DualMarker().leftPane->image.data, shownBefore.data);
    EXPECT_TRUE(Primary().HasImage());
    EXPECT_EQ(Primary().GetMarkers().size(), 2u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 2u);
}

// A photo cut short is shown down to where its file ends, its last row repeated below, and the
// user is told so.
TEST_F(WorkflowTest, DamagedPhotoIsShownWithAWarning)
{
    OpenImages();
    cv::Mat photo(64, 96, CV_8UC3);
    // In random noise neighbouring rows differ, so two equal rows at the bottom point to a
    // repeated row and not to a plain picture.
    cv::randu(photo, 0, 256);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo, jpeg));
    const QString cut = folder.filePath(QStringLiteral("cut.jpg"));
    // Keeps the first half of the bytes: the header and the upper rows can be read, but the data
    // stops before the picture is complete.
    ASSERT_TRUE(WriteFileBytes(cut, QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size() / 2))));

    dialogs->AnswerFileDialog(cut);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SECONDARY));
    const fw::ScriptedDialogProvider::Question& told = dialogs->Questions().back();
    EXPECT_EQ(told.kind, fw::ScriptedDialogProvider::Question::Kind::MessageBox);
    EXPECT_TRUE(told.text.contains(cut)) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains("damaged")) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains("last row read is repeated")) << told.text.toStdString();
    EXPECT_EQ(DualMarker().rightPane->imagePath, QFile::encodeName(cut).toStdString());
    EXPECT_TRUE(Secondary().HasImage());
    const cv::Mat& shown = DualMarker().rightPane->image;
    // countNonZero takes a single channel only, so reshape lays the three channels of a row side
    // by side. The comparison yields 255 for each differing value; a count of 0 means the last two
    // rows are identical.
    EXPECT_EQ(cv::countNonZero(shown.row(shown.rows - 1).reshape(1) != shown.row(shown.rows - 2).reshape(1)), 0);
}

// "All images" first, then each type; every type All images lists opens.
TEST_F(WorkflowTest, OpenDialogOffersAllImagesThenEachTypeAndEachListedTypeOpens)
{
    for (const char* extension : {"jpg", "jpeg", "png", "tif", "tiff", "bmp", "webp"}) {
        const QString path = folder.filePath(QStringLiteral("photo.") + QString::fromLatin1(extension));
        ASSERT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(40, 80, 120))))
            << extension;
        // With the record emptied, a count of one shows that the file dialog was all there was and
        // no error or warning followed it.
        dialogs->ClearQuestions();
        dialogs->AnswerFileDialog(path);
        ASSERT_TRUE(frame->SendCommand(ID_BTN_PRIMARY));
        ASSERT_EQ(dialogs->Questions().size(), 1u) << extension << ": " << dialogs->Questions().back().text.toStdString();
        // cv::Mat takes rows before columns, so the file written above is 32 pixels wide and 24
        // high.
        EXPECT_EQ(Primary().GetImageWidth(), 32u) << extension;
        const QStringList offered = fw::FileDialog::ToQtFilters(dialogs->Questions()[0].file.filter);
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_TRUE(offered[0].startsWith("All images (")) << offered[0].toStdString();
        // The space marks the end of the pattern. Without it, looking for "*.tif" would also
        // succeed on "*.tiff".
        EXPECT_TRUE(offered[0].contains(QStringLiteral("*.") + QString::fromLatin1(extension) + QLatin1Char(' ')))
            << offered[0].toStdString();
    }
    const QStringList offered = fw::FileDialog::ToQtFilters(dialogs->Questions()[0].file.filter);
    EXPECT_EQ(offered.mid(1, 3),
        (QStringList{"JPEG images (*.jpg *.jpeg)", "PNG images (*.png)", "TIFF images (*.tif *.tiff)"}));
    EXPECT_EQ(offered.back(), "All files (*)");
}

// The keys of the three steps forward, named in their tooltips.
TEST_F(WorkflowTest, MergeShowResultAndSaveResultHaveKeysTheirTooltipsName)
{
    const struct {
        UINT command;
        QKeyCombination keys;
        const char* shown;
    } keys[] = {{ID_BTN_MERGE, Qt::CTRL | Qt::Key_M, "(Ctrl+M)"}, {ID_BTN_COMPOSITE, Qt::CTRL | Qt::Key_R, "(Ctrl+R)"},
        {ID_BTN_SAVE_RESULT, Qt::CTRL | Qt::Key_E, "(Ctrl+E)"}};
    for (const auto& key : keys) {
        const QWidget* element = frame->GetRibbonBar().FindByID(key.command);
        ASSERT_NE(element, nullptr) << key.command;
        EXPECT_TRUE(element->toolTip().contains(key.shown)) << element->toolTip().toStdString();
    }
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and the step can be checked straight after the call.
    auto press = [this](QKeyCombination keys) {
        QKeyEvent down(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QCoreApplication::sendEvent(frame, &down);
        Idle();
    };
    OpenImages();
    AddPairsUpTo(4);
    press(keys[0].keys);
    ASSERT_EQ(Step(), StepCrossfade);
    const QPoint centre = Crossfade().rect().center();
    // The second key needs a stroke to act on, since Show Result stays disabled until something is
    // painted.
    Drag(Crossfade(), Qt::RightButton, centre - QPoint(60, 20), centre + QPoint(60, 20));
    Idle();
    press(keys[1].keys);
    ASSERT_EQ(Step(), StepComposite);
    press(keys[2].keys); // the save dialog, cancelled
    ASSERT_FALSE(dialogs->Questions().empty());
    EXPECT_FALSE(dialogs->Questions().back().file.open);
}

TEST_F(WorkflowTest, ReadableImageDiscardsThePairs)
{
    OpenImages();
    AddPairsUpTo(2);
    // The primary photo goes into the secondary pane, so the path checked at the end differs from
    // the one OpenImages left there.
    dialogs->AnswerFileDialog(PrimaryPhoto());
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SECONDARY));
    EXPECT_TRUE(Primary().GetMarkers().empty());
    EXPECT_TRUE(Secondary().GetMarkers().empty());
    EXPECT_EQ(DualMarker().rightPane->imagePath, QFile::encodeName(PrimaryPhoto()).toStdString());
}

TEST_F(WorkflowTest, UnequalMarkerListsNeitherMergeNorGrow)
{
    OpenImages();
    AddPairsUpTo(4);
    // Adding straight to one control goes past the pairing of the panes and leaves five markers
    // against four.
    Primary().AddMarker(5.0f, 5.0f); // as a project read with one image missing leaves them
    Idle();
    EXPECT_FALSE(DualMarker().CanMerge());
    EXPECT_FALSE(Enabled(ID_BTN_MERGE));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_DRAG_POINTS));
    // A click in either pane would normally add a pair. With unequal lists it adds nothing, so the
    // counts stay at five and four.
    Click(Primary(), Qt::RightButton, Primary().rect().center());
    Click(Secondary(), Qt::RightButton, Secondary().rect().center());
    EXPECT_EQ(Primary().GetMarkers().size(), 5u);
    EXPECT_EQ(Secondary().GetMarkers().size(), 4u);
}

TEST_F(WorkflowTest, PairsWithoutAnAlignmentStayInMarkingAndSaySo)
{
    OpenImages();
    for (int i = 0; i < 4; ++i) { // four pairs on one spot define no homography
        Primary().AddMarker(40.0f, 40.0f);
        Secondary().AddMarker(30.0f, 30.0f);
    }
    Idle();
    // The command is enabled on the number of pairs alone. That they define no alignment comes out
    // only when the merge is tried.
    ASSERT_TRUE(Enabled(ID_BTN_MERGE));
    ASSERT_TRUE(frame->SendCommand(ID_BTN_MERGE));
    EXPECT_EQ(Step(), StepMarking);
    ExpectOnlyVisible(app.pViewDualMarker);
    ASSERT_FALSE(dialogs->Questions().empty());
    const fw::ScriptedDialogProvider::Question& told = dialogs->Questions().back();
    EXPECT_EQ(told.kind, fw::ScriptedDialogProvider::Question::Kind::MessageBox);
    EXPECT_TRUE(told.text.contains(QStringLiteral("do not define an alignment"))) << told.text.toStdString();
    EXPECT_FALSE(Crossfade().HasImage());
}

// The encoder held, as a 24-megapixel TIFF holds it for seconds: the window goes on meanwhile.
TEST_F(WorkflowTest, LongSaveRunsBesideTheWindowShowingItsProgressWhileProjectCommandsWait)
{
    OpenImages();
    AddPairsUpTo(4);
    MergeAndPaint();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_COMPOSITE));
    const QString path = folder.filePath(QStringLiteral("result.tif"));
    // The hold has to be set before the command starts the save. It keeps the encoder in this call
    // until ReleaseHeldCalls, so the checks in between meet a save in progress.
    gpu::HoldCalls("IWICBitmapFrameEncode::WritePixels");
    dialogs->AnswerFileDialog(path);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SAVE_RESULT));

    EXPECT_TRUE(frame->IsSavingResult());
    EXPECT_FALSE(QFileInfo::exists(path));
    Idle();
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SAVING));
    EXPECT_TRUE(frame->GetHelpPromptBar().GetText().contains("result.tif")) << frame->GetHelpPromptBar().GetText().toStdString();
    ASSERT_NE(frame->GetSaveProgress(), nullptr);
    // isVisibleTo asks whether the progress would show if the bar did, so the answer does not
    // depend on the main window being on screen.
    EXPECT_TRUE(frame->GetSaveProgress()->isVisibleTo(&frame->GetHelpPromptBar()));
    for (const UINT id : {ID_BTN_SAVE_RESULT, ID_BTN_BACK_COMPOSITE, ID_SLD_BLUR, ID_SLD_JPEG_QUALITY, ID_FILE_NEW,
             ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_VIEW_CAPTION_BAR));
    // The event loop runs: the prompt counts the seconds of the save.
    QElapsedTimer waited;
    waited.start();
    // Events are handled in slices of up to 50 ms, short enough not to miss the second in which
    // the text reads 1 s. The limit of five seconds ends the loop if the count never appears, and
    // the spaces keep "11 s" from matching.
    while (!frame->GetHelpPromptBar().GetText().endsWith("   1 s") && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(frame->GetHelpPromptBar().GetText().endsWith("   1 s")) << frame->GetHelpPromptBar().GetText().toStdString();
    EXPECT_TRUE(frame->IsSavingResult());

    gpu::ReleaseHeldCalls();
    ASSERT_TRUE(WaitForResultSave(*frame));
    const cv::Mat written = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    EXPECT_EQ(written.cols, int(Composite().GetImageWidth()));
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SAVE));
    EXPECT_FALSE(frame->GetSaveProgress()->isVisibleTo(&frame->GetHelpPromptBar()));
    EXPECT_TRUE(Enabled(ID_BTN_SAVE_RESULT));
    EXPECT_TRUE(Enabled(ID_BTN_BACK_COMPOSITE));
}

TEST_F(WorkflowTest, FailedSaveNamesTheFile)
{
    OpenImages();
    AddPairsUpTo(4);
    MergeAndPaint();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_COMPOSITE));
    // The parent folder does not exist, so creating the file fails whatever rights the test runs
    // with.
    const QString unwritable = folder.filePath(QStringLiteral("missing-folder/result.png"));
    // True here means that the save ran to its end, not that it wrote a file; the failure shows in
    // the message.
    ASSERT_TRUE(SaveResultThroughWindow(*frame, *dialogs, unwritable));
    const fw::ScriptedDialogProvider::Question& told = dialogs->Questions().back();
    EXPECT_EQ(told.kind, fw::ScriptedDialogProvider::Question::Kind::MessageBox);
    EXPECT_TRUE(told.text.contains(unwritable)) << told.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}
