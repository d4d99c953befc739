/*
 * Opens, saves and reopens project files through the running application and compares them byte
 * for byte. Most tests build a file with the fixture's helpers, open it, check the step, markers,
 * strokes and messages, and save it under another name to see what is kept. Files that are cut
 * short, damaged or name missing photos are opened too, to pin down what survives and what the
 * user is told. Each test calls Start() before it opens or saves anything.
 */
#include "tests/app/AppFixture.h"

#include "document/ResultOptionsSection.h"
#include "res/Resource.h"
#include "platform/framework/RibbonSlider.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace apptest {
namespace {

using ProjectFileTest = AppFixture;

TEST_F(ProjectFileTest, SaveRightAfterStartUpWritesFourteenBytesThatReadBackEmpty)
{
    Start();
    // Two empty paths take one length byte each and three 32-bit counts take four bytes each: 2 +
    // 12 = 14 zeros.
    const QByteArray saved = SaveAs("empty.fotoweld");
    // The pieces of an empty project, then the result options a new project starts with.
    EXPECT_EQ(saved, QByteArray(14, '\0') + project::EncodeResultOptions({compose::NewProjectRecipe(), {}}));
    ASSERT_NE(application->OpenDocumentFile(folder.filePath("empty.fotoweld")), nullptr);
    EXPECT_EQ(application->currentStep, StepMarking);
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SELECT_IMAGES));
    EXPECT_TRUE(DualMarker().leftPane->markerControl.GetMarkers().empty());
    EXPECT_TRUE(Messages().isEmpty());
}

// One project to open and what the window should show for it: the step it lands in and which of
// the two commands are enabled there.
struct OpenCase {
    const char* name;
    // Lets the test framework print the case by its name in failures instead of dumping the bytes
    // of the struct.
    friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
    int pairs;
    bool strokes;
    WorkflowStep step;
    bool mergeEnabled;
    bool showResultEnabled;
};

class ProjectOpenTest : public AppFixture, public testing::WithParamInterface<OpenCase> {};

TEST_P(ProjectOpenTest, OpensInItsStepAndSavesTheSameBytes)
{
    const OpenCase& openCase = GetParam();
    Start();
    // These bytes end without a section of result options. Saving must not add one while the
    // options are untouched, or the comparison at the end would fail.
    const QByteArray original = ProjectBytes(ImageProject(openCase.pairs, openCase.strokes));
    ASSERT_NE(application->OpenDocumentFile(WriteFile("project.fotoweld", original)), nullptr);
    EXPECT_EQ(application->currentStep, openCase.step);
    EXPECT_EQ(DualMarker().leftPane->markerControl.GetMarkers().size(), std::size_t(openCase.pairs));
    EXPECT_EQ(DualMarker().rightPane->markerControl.GetMarkers().size(), std::size_t(openCase.pairs));
    // Brings the buttons up to date first, as the opened project decides what is enabled.
    Frame().RefreshCommandStates();
    EXPECT_EQ(Enabled(ID_BTN_MERGE), openCase.mergeEnabled);
    EXPECT_EQ(Enabled(ID_BTN_COMPOSITE), openCase.showResultEnabled);
    EXPECT_TRUE(Messages().isEmpty());
    // Strokes that could not be replayed are kept too.
    EXPECT_EQ(SaveAs("saved.fotoweld"), original);
}

// Three pairs are too few to merge, so even with strokes the project stays in marking. Four pairs
// without strokes could be merged but wait for the user. Four with strokes open merged, where
// merging is off and showing the result is on.
INSTANTIATE_TEST_SUITE_P(Projects, ProjectOpenTest,
    testing::Values(OpenCase{"ThreePairsWithStrokes", 3, true, StepMarking, false, false},
        OpenCase{"FourPairsWithoutStrokes", 4, false, StepMarking, true, false},
        OpenCase{"FourPairsWithStrokes", 4, true, StepCrossfade, false, true}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(ProjectFileTest, PaintedProjectRestoresThePeepholeAsPaintedAndTheSliderAtTheFade)
{
    Start();
    ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
    const cv::Mat peephole = CrossfadeControl().GetPeephole();
    ASSERT_EQ(peephole.size(), cv::Size(ImageWidth, ImageHeight));
    // The mask is addressed by row and then column, so this is the point x = 40, y = 32. The three
    // points tell a full replay in order from one that skips the eraser or fills everything.
    EXPECT_EQ(peephole.at<uchar>(32, 40), 255); // painted
    EXPECT_EQ(peephole.at<uchar>(32, 69), 0);   // erased by the later stroke
    EXPECT_EQ(peephole.at<uchar>(4, 4), 0);   // never painted
    auto* slider = Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_CROSSFADE);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), 50);
}

// A project moved with its photos still finds them, from whatever folder it is opened.
TEST_F(ProjectFileTest, RelativePhotoPathsAreReadBesideTheProjectThenInTheCurrentFolderAndStoredAsGiven)
{
    Start();
    QTemporaryDir elsewhere;
    // Copied away from the project's folder, so this name can be found only through the current
    // folder.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SecondaryImage()), elsewhere.filePath("only-here.png")));
    Project project = ImageProject(4, true);
    project.primaryPath = "primary.png";     // beside the project
    project.secondaryPath = "only-here.png"; // in the current folder alone
    const QByteArray bytes = ProjectBytes(project);
    const QString path = WriteFile("relative.fotoweld", bytes);
    // The current folder belongs to the whole process, so it is noted here and put back at the
    // end, before the temporary folder is removed.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    ASSERT_NE(application->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(DualMarker().leftPane->markerControl.HasImage());
    EXPECT_TRUE(DualMarker().rightPane->markerControl.HasImage());
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    // Equal bytes mean that the short names were written back, not the full paths at which the
    // photos were found.
    EXPECT_EQ(SaveAs("saved.fotoweld"), bytes);
    QDir::setCurrent(previous);
}

TEST_F(ProjectFileTest, LongAndSixteenBitPathsAreReadAndWrittenBackAsEightBit)
{
    Start();
    // The slash and 299 letters make 300 characters, too many for a length of one byte.
    const std::string longPath = "/" + std::string(299, 'p');
    const std::string widePath = "/tmp/bild-\xC3\xBC.png"; // "ü" in UTF-8
    QByteArray bytes;
    AppendString(bytes, longPath);
    AppendUint32(bytes, 0);
    // 0xFF, 0xFFFE, then the length in UTF-16 code units and the text.
    const QString wide = QString::fromUtf8(widePath.c_str());
    // The text has 15 UTF-16 units, so one byte is enough for its length and 30 bytes of text
    // follow. The count is in units, not bytes, hence the doubling in the append below.
    bytes.append("\xFF\xFE\xFF", 3);
    bytes.append(char(wide.size()));
    bytes.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    AppendUint32(bytes, 0);
    AppendUint32(bytes, 0);
    ASSERT_NE(application->OpenDocumentFile(WriteFile("paths.fotoweld", bytes)), nullptr);
    // Neither photo has to exist for this: the paths are kept as read, and the wide one arrives as
    // UTF-8.
    EXPECT_EQ(DualMarker().leftPane->imagePath, longPath);
    EXPECT_EQ(DualMarker().rightPane->imagePath, widePath);

    QByteArray expected;
    AppendString(expected, longPath);
    AppendUint32(expected, 0);
    // The same path is now 16 bytes long, because the umlaut takes two bytes in UTF-8 but one unit
    // in UTF-16.
    AppendString(expected, widePath);
    AppendUint32(expected, 0);
    AppendUint32(expected, 0);
    const QByteArray saved = SaveAs("paths-saved.fotoweld");
    EXPECT_EQ(saved, expected);
    // Spells out the long form without the helper: 0xFF, then 300 as a 16-bit number with the low
    // byte first, 0x012C.
    EXPECT_EQ(saved.left(3), QByteArray("\xFF\x2C\x01", 3));
}

TEST_F(ProjectFileTest, EveryTruncationLeavesTheOpenProjectUnchangedAndIsTold)
{
    Start();
    const QString openPath = WriteFile("open.fotoweld", ProjectBytes(ImageProject(4, true)));
    ASSERT_NE(application->OpenDocumentFile(openPath), nullptr);
    // Five pairs against the four of the open project, so markers taken over from a file that is
    // then refused would show in the count.
    const QByteArray whole = ProjectBytes(ImageProject(5, true));
    // Every length from the empty file to one byte short of the whole must be refused, wherever
    // the cut falls: in a path, a count, a marker or a stroke.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        // Cleared on each pass, so exactly one message must belong to this length.
        dialogs->ClearQuestions();
        const QString cutPath = WriteFile("cut.fotoweld", whole.left(length));
        EXPECT_EQ(application->OpenDocumentFile(cutPath), nullptr);
        ASSERT_EQ(Messages().size(), 1);
        EXPECT_TRUE(Messages().front().contains(cutPath));
        EXPECT_TRUE(Messages().front().contains("damaged"));
        EXPECT_EQ(application->currentStep, StepCrossfade);
        // The document must still name the open project; otherwise a later save would go to the
        // file that was refused.
        EXPECT_EQ(Document().GetPathName(), openPath);
        EXPECT_EQ(DualMarker().leftPane->markerControl.GetMarkers().size(), 4u);
        EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
    }
}

// Which of the two images a project names is gone.
class MissingImageTest : public AppFixture, public testing::WithParamInterface<bool> {};

TEST_P(MissingImageTest, IsToldByNameAndKeptWithMarkersAndStrokesThroughASave)
{
    const bool primaryGone = GetParam();
    Start();
    Project project = ImageProject(4, true);
    // A reference into the project, so the assignment below changes the path that is then written
    // to the file.
    std::string& gonePath = primaryGone ? project.primaryPath : project.secondaryPath;
    const std::string& keptPath = primaryGone ? project.secondaryPath : project.primaryPath;
    gonePath = QFile::encodeName(folder.filePath("gone.jpg")).toStdString();
    const QByteArray original = ProjectBytes(project);
    ASSERT_NE(application->OpenDocumentFile(WriteFile("missing.fotoweld", original)), nullptr);
    EXPECT_EQ(application->currentStep, StepMarking);
    EXPECT_EQ(Prompt(), int(IDS_PROMPT_SELECT_IMAGES));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().front().contains(folder.filePath("gone.jpg")));
    // The photo that was found must not be named as missing along with the other.
    EXPECT_FALSE(Messages().front().contains(QString::fromStdString(keptPath)));
    EXPECT_EQ(Document().GetMissingImages(), std::vector<std::string>{gonePath});
    // The photo that exists is loaded all the same; one missing file does not keep the other pane
    // empty.
    EXPECT_EQ(DualMarker().leftPane->markerControl.HasImage(), !primaryGone);
    EXPECT_EQ(DualMarker().rightPane->markerControl.HasImage(), primaryGone);
    // The missing path, the markers and the strokes all go back to the file, so saving in this
    // state loses nothing.
    EXPECT_EQ(SaveAs("missing-saved.fotoweld"), original);
}

INSTANTIATE_TEST_SUITE_P(Panes, MissingImageTest, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Primary" : "Secondary"); });

TEST_F(ProjectFileTest, DroppedAndRecentProjectsOpenInTheirStep)
{
    Start();
    const QString path = WriteFile("dropped.fotoweld", ProjectBytes(ImageProject(4, true)));
    // The drag and drop events only point to this data, so it has to outlive both of them.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &enter);
    // A drop follows only where the drag was accepted, so the test goes no further without it.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &drop);
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_EQ(Document().GetPathName(), path);

    // Starting a new project first makes sure that the crossfade step seen next comes from the
    // recent file. The dropped project must be the first entry of that list.
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_NEW));
    EXPECT_EQ(application->currentStep, StepMarking);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(application->currentStep, StepCrossfade);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());
}

// The result options are the project's: they come back with it, and a damaged section costs
// only itself, told once.
TEST_F(ProjectFileTest, ResultOptionsComeBackWithTheProjectAndADamagedSectionOnlyItself)
{
    Start();
    const QByteArray oldBytes = ProjectBytes(ImageProject(4, true));
    // The project is whole and only five bytes of the section follow, so the reader meets the
    // start of the options and then the end of the file.
    ASSERT_NE(application->OpenDocumentFile(WriteFile("damaged.fotoweld", oldBytes + "FWRO\x02")), nullptr);
    EXPECT_EQ(Messages().size(), 1) << Messages().join('\n').toStdString();
    EXPECT_TRUE(Messages().value(0).contains("result options are damaged"));
    // With no readable options the classic recipe applies, not the one that a new project starts
    // with.
    EXPECT_EQ(application->resultRecipe, compose::ClassicRecipe);
    EXPECT_EQ(CrossfadeControl().GetStrokes(), TwoStrokes());

    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_BLEND_SOFT));
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_SEAM));
    EXPECT_EQ(Frame().QueryCommandState(ID_BTN_SEAM).GetCheck(), 1);
    // Setting the position only moves the slider; the command sent next is what carries the 12
    // into the recipe.
    Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_EDGE)->SetPos(12);
    ASSERT_TRUE(Frame().SendCommand(ID_SLD_EDGE));
    EXPECT_TRUE(Document().IsModified());
    const QByteArray saved = SaveAs("options.fotoweld");
    EXPECT_TRUE(saved.startsWith(oldBytes)) << "old readers find their project unchanged before the section";

    // Opening the damaged file in between puts the options back to the classic recipe, so the
    // values checked below can only have come from the saved file.
    ASSERT_NE(application->OpenDocumentFile(folder.filePath("damaged.fotoweld")), nullptr);
    ASSERT_NE(application->OpenDocumentFile(folder.filePath("options.fotoweld")), nullptr);
    EXPECT_EQ(application->resultRecipe.mode, compose::BlendMode::SoftEdge);
    EXPECT_EQ(application->resultRecipe.edge, 12);
    EXPECT_TRUE(application->resultRecipe.seam);
    EXPECT_EQ(Frame().GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_EDGE)->GetPos(), 12);
    // Setting the ribbon from the file must not count as a change by the user.
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(ProjectFileTest, NewForgetsPathsMarkersAndStrokes)
{
    Start();
    ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_NEW));
    EXPECT_EQ(application->currentStep, StepMarking);
    // Photos, markers and strokes were loaded before, so any remnant would break the zeros. The
    // options return to those of a new project as well, although the opened file carried none.
    EXPECT_EQ(SaveAs("new.fotoweld"), QByteArray(14, '\0') + project::EncodeResultOptions({compose::NewProjectRecipe(), {}}));
}

} // namespace
} // namespace apptest
