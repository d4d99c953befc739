/*
 * Checks the marker, crossfade and composite workspaces as real widgets, from the arithmetic of
 * zoom steps and column widths up to loading, merging and storing photos. The window tests share a
 * fixture that holds a workflow and a two-pane view, and they reach into the panes and controls
 * directly to place markers or read the state back. Read-ahead tests build on that fixture and
 * write tiny images whose differing widths tell which file was decoded. Wheel events go through
 * Qt's event dispatch, so these tests need a running QApplication.
 */
#include "platform/framework/Archive.h"
#include "tests/support/CameraMetadata.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "views/ViewComposite.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"
#include "views/Workflow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <opencv2/imgcodecs.hpp>

#include <zlib.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace {

std::string DataFile(const char* name)
{
    return std::string(FOTOWELD_TEST_DATA "/") + name;
}

// Sends one vertical wheel event to the widget. The call returns after the event is handled, so a
// test can read the new zoom on the next line.
void Wheel(QWidget& target, int delta)
{
    const QPointF inside(5.0, 5.0); // the pointer position does not matter
    QWheelEvent event(inside, target.mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

} // namespace

// ---- Plain arithmetic --------------------------------------------------------------

TEST(WheelZoomTest, OneNotchInThenOutReturnsToTheStart)
{
    const double zoom = 0.75;
    // A step in multiplies by √1.5 and a step out by √(2/3), whose product is 1: 0.75 becomes
    // about 0.9186 and then 0.75 again. The tolerance allows for rounding in the square roots.
    const double in = CSingleControlView::WheelZoom(zoom, WHEEL_DELTA);
    EXPECT_NEAR(in, zoom * std::sqrt(1.5), 1e-12);
    EXPECT_NEAR(CSingleControlView::WheelZoom(in, -WHEEL_DELTA), zoom, 1e-12);
}

TEST(WheelZoomTest, SizeOfTheDeltaDoesNotMatterAndZeroZoomsOut)
{
    // Deltas of 1 and 960 must give the very same double, since just the sign picks the factor. A
    // delta of 0 counts as outwards, so 2.0 becomes about 1.633.
    EXPECT_EQ(CSingleControlView::WheelZoom(2.0, 1), CSingleControlView::WheelZoom(2.0, 960));
    EXPECT_NEAR(CSingleControlView::WheelZoom(2.0, 0), 2.0 * std::sqrt(2.0 / 3.0), 1e-12);
}

// One client width and the left column expected for it. GoogleTest finds PrintTo through the
// type's namespace and prints the name in failure messages instead of raw bytes.
struct ColumnCase {
    const char* name;
    friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
    int clientWidth;
    int leftWidth;
};

class LeftColumnWidthTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(LeftColumnWidthTest, PutsTheDividerInTheMiddle)
{
    EXPECT_EQ(CViewDualMarker::LeftColumnWidth(GetParam().clientWidth), GetParam().leftWidth);
}

// The divider is 6 pixels wide and the rest is halved, rounding down: 1006 gives (1006 - 6) / 2 =
// 500, and 1007 gives 1001 / 2 = 500. With 7 pixels the single one left halves to 0, and a width
// below the divider's must give 0, not a negative number. The names become part of the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Widths, LeftColumnWidthTest,
    testing::Values(ColumnCase{"Wide", 1006, 500}, ColumnCase{"Odd", 1007, 500}, ColumnCase{"NarrowerThanDivider", 5, 0},
        ColumnCase{"DividerOnly", 6, 0}, ColumnCase{"OnePixelMore", 7, 0}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// ---- Workspaces as windows ----------------------------------------------------------

class WorkspacesTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The width of 806 leaves 400 pixels
    // for each pane beside the 6-pixel divider, and the second check requires the workflow to know
    // the view once it is created.
    void SetUp() override
    {
        ASSERT_TRUE(dualMarker->Create(QString(), WS_VISIBLE, QRect(0, 0, 806, 400), nullptr, AFX_IDW_PANE_FIRST));
        ASSERT_EQ(workflow.pViewDualMarker, dualMarker.get());
    }

    CViewMarker& Left() { return *dualMarker->leftPane; }
    CViewMarker& Right() { return *dualMarker->rightPane; }

    // The assertion leaves only this helper when it fails; the calling test goes on, with the
    // failure recorded.
    void LoadBoth()
    {
        Left().LoadImageFile(DataFile("chelsea-primary.jpg").c_str());
        Right().LoadImageFile(DataFile("chelsea-secondary.jpg").c_str());
        ASSERT_TRUE(dualMarker->BothImagesShown());
    }

    // Declared before the view, so it is built first and destroyed last: the view is created and
    // closed while the workflow exists.
    CWorkflow workflow;
    std::unique_ptr<CViewDualMarker> dualMarker = std::make_unique<CViewDualMarker>();
};

TEST_F(WorkspacesTest, PanesSitSideBySideAndTheDividerReturnsToTheMiddle)
{
    EXPECT_EQ(dualMarker->splitter.geometry(), QRect(0, 0, 806, 400));
    EXPECT_EQ(Left().geometry(), QRect(0, 0, 400, 400));
    EXPECT_EQ(Right().geometry(), QRect(406, 0, 400, 400));
    EXPECT_EQ(Left().markerControl.geometry(), QRect(0, 0, 400, 400)) << "the control fills its pane";

    // Column 0 is forced to 100 pixels, so the resize has something to undo: a client width of
    // 1006 must bring it back to 500, with the right pane starting at 500 + 6.
    dualMarker->splitter.SetColumnInfo(0, 100, 0); // as a drag of the divider leaves it
    dualMarker->splitter.RecalcLayout();
    dualMarker->resize(1006, 300);
    EXPECT_EQ(Left().width(), 500);
    EXPECT_EQ(Right().geometry(), QRect(506, 0, 500, 300));

    dualMarker->resize(0, 300);
    EXPECT_EQ(Left().width(), 500) << "an empty client area leaves the layout as it was";
}

TEST_F(WorkspacesTest, UnreadableFileLeavesThePaneWithoutImageButWithThePath)
{
    // Both panes start with good photos, so the checks show that a failed load drops the earlier
    // image rather than finding a pane that was empty all along.
    LoadBoth();
    const std::string missing = DataFile("no-such-photo.jpg");
    Left().LoadImageFile(missing.c_str());
    EXPECT_EQ(Left().imagePath, missing);
    EXPECT_TRUE(Left().image.empty());
    EXPECT_FALSE(Left().markerControl.HasImage());
    EXPECT_FALSE(dualMarker->HasMarkers());
}

TEST_F(WorkspacesTest, MergeNeedsFourEqualPairsAndMarkersNeedOne)
{
    LoadBoth();
    EXPECT_FALSE(dualMarker->HasMarkers());
    // Four corners of a quadrilateral, no three on a line, as a homography needs. The right-hand
    // spots are the same ones scaled by 0.8, for example (200, 35) and (160, 28), so the pairs fit
    // one another.
    const float spots[][2] = {{40, 30}, {200, 35}, {190, 130}, {50, 120}};
    for (int i = 0; i < 3; ++i) {
        Left().markerControl.AddMarker(spots[i][0], spots[i][1]);
        Right().markerControl.AddMarker(spots[i][0] * 0.8f, spots[i][1] * 0.8f);
    }
    EXPECT_TRUE(dualMarker->HasMarkers());
    EXPECT_FALSE(dualMarker->CanMerge());
    Left().markerControl.AddMarker(spots[3][0], spots[3][1]);
    EXPECT_FALSE(dualMarker->CanMerge()) << "four on the left, three on the right";
    Right().markerControl.AddMarker(spots[3][0] * 0.8f, spots[3][1] * 0.8f);
    ASSERT_TRUE(dualMarker->CanMerge());

    ASSERT_TRUE(dualMarker->Merge());
    // The results take the size of the left image, since the secondary is brought into the
    // primary's pixel grid.
    EXPECT_EQ(dualMarker->alignedSecondary.size(), Left().image.size());
    EXPECT_EQ(dualMarker->validityMask.size(), Left().image.size());
    EXPECT_EQ(dualMarker->primaryCopy.size(), Left().image.size());
}

TEST_F(WorkspacesTest, ResetForgetsImagesMarkersAndResultsButKeepsPathsAndDecodedImages)
{
    LoadBoth();
    // The loop lays out two columns and two rows, slightly slanted: the left markers are (30, 30),
    // (80, 35), (30, 100) and (80, 105), the right ones (25, 25), (70, 29), (25, 88) and (70, 92).
    for (int i = 0; i < 4; ++i) {
        Left().markerControl.AddMarker(30.0f + 50 * (i % 2), 30.0f + 60 * (i / 2) + 5 * i);
        Right().markerControl.AddMarker(25.0f + 45 * (i % 2), 25.0f + 55 * (i / 2) + 4 * i);
    }
    ASSERT_TRUE(dualMarker->Merge());
    dualMarker->ResetWorkspace();
    EXPECT_FALSE(Left().markerControl.HasImage());
    EXPECT_FALSE(Right().markerControl.HasImage());
    EXPECT_TRUE(Left().markerControl.GetMarkers().empty());
    EXPECT_TRUE(Right().markerControl.GetMarkers().empty());
    EXPECT_FALSE(dualMarker->CanMerge());
    EXPECT_FALSE(dualMarker->HasMarkers());
    EXPECT_TRUE(dualMarker->primaryCopy.empty());
    EXPECT_TRUE(dualMarker->alignedSecondary.empty());
    EXPECT_TRUE(dualMarker->validityMask.empty());
    // Paths and decoded pixels survive the reset; the controls, markers and merge results are what
    // it empties.
    EXPECT_EQ(Left().imagePath, DataFile("chelsea-primary.jpg"));
    EXPECT_FALSE(Left().image.empty());
    EXPECT_FALSE(Right().image.empty());
}

TEST_F(WorkspacesTest, StoredPanesLoadBackLeftThenRight)
{
    LoadBoth();
    Left().markerControl.AddMarker(10.5f, 20.25f);
    Right().markerControl.AddMarker(9.0f, 18.0f);
    QBuffer buffer;
    // The archive is closed and gone before the buffer's bytes are taken, so nothing it still held
    // can be missing from them.
    buffer.open(QIODevice::WriteOnly);
    {
        fw::Archive archive(buffer, fw::Archive::Mode::Store, QStringLiteral("test"));
        dualMarker->Serialize(archive);
        archive.Close();
    }
    const QByteArray stored = buffer.data();
    const std::string leftPath = DataFile("chelsea-primary.jpg");
    // The stored bytes begin with the path's length in one byte, then the path. The check holds
    // only while the test data path is short enough for its length to fit in that byte.
    ASSERT_EQ(uint8_t(stored[0]), leftPath.size());
    EXPECT_EQ(stored.mid(1, int(leftPath.size())).toStdString(), leftPath) << "the left pane comes first";

    // Emptying the panes first means that the images and markers found below come from the stored
    // bytes, not from the setup above.
    dualMarker->ResetWorkspace();
    QBuffer reading;
    reading.setData(stored);
    reading.open(QIODevice::ReadOnly);
    fw::Archive archive(reading, fw::Archive::Mode::Load, QStringLiteral("test"));
    dualMarker->Serialize(archive);
    EXPECT_TRUE(dualMarker->BothImagesShown());
    ASSERT_EQ(Left().markerControl.GetMarkers().size(), 1u);
    EXPECT_FLOAT_EQ(Left().markerControl.GetMarkers()[0].y, 20.25f);
    ASSERT_EQ(Right().markerControl.GetMarkers().size(), 1u);
    EXPECT_FLOAT_EQ(Right().markerControl.GetMarkers()[0].x, 9.0f);
    EXPECT_EQ(Right().imagePath, DataFile("chelsea-secondary.jpg"));
}

TEST_F(WorkspacesTest, WheelOnTheControlZoomsAboutTheViewCentre)
{
    LoadBoth();
    CImageViewMarker& control = Left().markerControl;
    const double fitted = control.GetZoom();
    const float panX = control.GetPanX();
    const float panY = control.GetPanY();

    Wheel(control, WHEEL_DELTA); // reaches the view through the control
    EXPECT_NEAR(control.GetZoom(), fitted * std::sqrt(1.5), 1e-9);
    // Unchanged pan values are what shows that the zoom is about the view centre, although the
    // event was sent near the top left corner.
    EXPECT_FLOAT_EQ(control.GetPanX(), panX);
    EXPECT_FLOAT_EQ(control.GetPanY(), panY);
    Wheel(control, -WHEEL_DELTA);
    EXPECT_NEAR(control.GetZoom(), fitted, 1e-9);
    // The view is already back at the fitted zoom, so this further step out must be stopped there
    // instead of multiplying by √(2/3) once more.
    Wheel(control, -WHEEL_DELTA);
    EXPECT_NEAR(control.GetZoom(), fitted, 1e-9) << "never below the fitted zoom";
}

// ---- Decoding an image ahead ---------------------------------------------------------

class ImageReadAheadTest : public WorkspacesTest {
protected:
    // A small image file of `width` x 6 pixels; its path.
    std::string WriteImage(const char* name, int width)
    {
        const std::string path = QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString();
        EXPECT_TRUE(cv::imwrite(path, cv::Mat(6, width, CV_8UC3, cv::Scalar(10, 20, 30))));
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(ImageReadAheadTest, LoadShowsTheFileItNamesWhateverWasDecodedAhead)
{
    const std::string first = WriteImage("first.png", 9);
    const std::string second = WriteImage("second.png", 11);
    const std::string missing = QFile::encodeName(folder.filePath("missing.png")).toStdString();

    Right().ReadImageFileAhead(first);
    Right().LoadImageFile(first.c_str());
    EXPECT_EQ(Right().image.cols, 9);
    // OpenCV wrote the colour (10, 20, 30) as blue, green, red; the pane holds red, green, blue,
    // alpha, so the order turns round and an opaque alpha is added. PNG is lossless, which allows
    // an exact comparison.
    EXPECT_EQ(Right().image.at<cv::Vec4b>(2, 3), cv::Vec4b(30, 20, 10, 255)); // R, G, B, A

    // The image decoded ahead is 9 pixels wide and the file asked for is 11, so a pane that took
    // the waiting image without comparing paths would fail here.
    Right().ReadImageFileAhead(first);
    Right().LoadImageFile(second.c_str());
    EXPECT_EQ(Right().imagePath, second);
    EXPECT_EQ(Right().image.cols, 11);

    Right().ReadImageFileAhead(missing);
    Right().LoadImageFile(missing.c_str());
    EXPECT_EQ(Right().imagePath, missing);
    EXPECT_TRUE(Right().image.empty());
    EXPECT_FALSE(Right().markerControl.HasImage());
}

TEST_F(ImageReadAheadTest, ForgottenReadAheadIsNeverShown)
{
    const std::string path = WriteImage("photo.png", 9);
    Right().ReadImageFileAhead(path);
    Right().ForgetImageReadAhead();
    // The same path now holds 13 columns instead of 9, so a width of 13 proves that the load read
    // the file again.
    WriteImage("photo.png", 13); // the file changed after the decoding ahead
    Right().LoadImageFile(path.c_str());
    EXPECT_EQ(Right().image.cols, 13);
}

// A PNG chunk: length, type, data, CRC.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    // PNG numbers are big-endian, so the highest byte goes first: 300 is appended as 0, 0, 1, 44.
    const auto appendUint32 = [&chunk](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char(value >> shift));
    };
    appendUint32(uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, hence the joined copy.
    const QByteArray typed = type + data;
    chunk.append(typed);
    appendUint32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    return chunk;
}

TEST_F(ImageReadAheadTest, PaneKeepsTheMetadataOfTheImageItShowsAndDamagedMetadataStillLoads)
{
    const std::string camera = WriteImage("camera.png", 9);
    testsupport::WriteCameraMetadata(camera, testsupport::TestCameraMetadata());
    Left().LoadImageFile(camera.c_str());
    EXPECT_FALSE(Left().metadata.IsEmpty());

    // Exif whose compressed text is not compressed at all: exiv2 gives up on the file's
    // metadata, the image decoder only warns.
    const std::string damaged = WriteImage("damaged.png", 11);
    const QString damagedPath = QFile::decodeName(damaged.c_str());
    QByteArray bytes = ReadFileBytes(damagedPath);
    // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13 and CRC 4. IHDR must stay
    // the first chunk, so the new one goes in right behind it, at offset 33.
    const int afterHeader = 8 + 25; // signature, IHDR
    // The first zero byte ends the keyword and the second names the compression method, deflate.
    // Length and CRC are right, so just the compressed text is broken.
    bytes.insert(afterHeader, PngChunk("zTXt", "Raw profile type exif" + QByteArray(2, '\0') + "not deflated"));
    ASSERT_TRUE(WriteFileBytes(damagedPath, bytes));
    // Capturing starts after the good photo was loaded, so the single entry expected below belongs
    // to the damaged one.
    LogCapture log;
    Left().LoadImageFile(damaged.c_str());
    EXPECT_EQ(Left().image.cols, 11);
    EXPECT_TRUE(Left().markerControl.HasImage());
    EXPECT_TRUE(Left().metadata.IsEmpty()) << "nothing of the previous photo is kept";
    ASSERT_EQ(log.Entries().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the line open.
    EXPECT_EQ(log.Entries()[0].line.rfind(
                  "CViewMarker::ShowImage() - metadata of the image not read, results made from it carry none", 0),
              0u)
        << log.Entries()[0].line;
}

TEST(SingleControlWorkspaceTest, CompositeControlFillsItsViewAndTheWorkflowForgetsAClosedView)
{
    CWorkflow workflow;
    auto composite = std::make_unique<CViewComposite>();
    // The view's destructor clears this pointer only when it points to that very view, so the test
    // sets it by hand before closing the view.
    workflow.pViewComposite = composite.get();
    ASSERT_TRUE(composite->Create(QStringLiteral("Composite"), WS_VISIBLE, QRect(0, 0, 320, 200), nullptr,
        AFX_IDW_PANE_FIRST + 2));
    EXPECT_EQ(composite->compositeControl.geometry(), QRect(0, 0, 320, 200));
    EXPECT_EQ(composite->compositeControl.GetClientWidth(), 320);
    EXPECT_EQ(composite->compositeControl.GetDlgCtrlID(), 1u);
    composite.reset();
    EXPECT_EQ(workflow.pViewComposite, nullptr);
}
