#include "tests/controls/BlendControlHarness.h"
#include "graphics/Global.h"
#include "tests/support/LogCapture.h"

#include "platform/framework/Archive.h"
#include "platform/framework/ArchiveException.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QKeyEvent>
#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Both images the same grey, so only the overlay tints the frame: 35 % green where the
// peephole is painted, 35 % red elsewhere.
constexpr int Grey = 128;

enum class Tint { Red, Green };

Tint TintAt(const CImageViewBase& control, int x, int y)
{
    const QColor shown = FramePixel(control, x, y);
    return shown.green() > shown.red() ? Tint::Green : Tint::Red;
}

// A crossfade control of `clientWidth` x `clientHeight` showing a grey image of the given
// size, with the whole image valid unless `validity` says otherwise.
std::unique_ptr<CrossfadeProbe> MakeCrossfade(int clientWidth, int clientHeight, int imageWidth, int imageHeight,
                                              cv::Mat validity = {})
{
    auto control = MakeControl<CrossfadeProbe>(clientWidth, clientHeight);
    if (validity.empty())
        validity = UniformMask(imageWidth, imageHeight, 255);
    control->SetSourceImages(Uniform(imageWidth, imageHeight, Grey, Grey, Grey),
                             Uniform(imageWidth, imageHeight, Grey, Grey, Grey), validity);
    return control;
}

void RightClick(QWidget& control, QPoint at)
{
    SendMouse(control, QEvent::MouseButtonPress, Qt::RightButton, at);
    SendMouse(control, QEvent::MouseButtonRelease, Qt::RightButton, at);
}

QPoint ClientOf(const CrossfadeProbe& control, float imageX, float imageY)
{
    const imageview::ClientPoint point = control.ImageToClient(imageX, imageY);
    return {int(point.x), int(point.y)};
}

std::string ErrorLine(const char* message, HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
    return std::string(message) + " - (" + code + ") : " + CGlobal::FormatErrorText(hr);
}

// ---- Painting with the mouse -----------------------------------------------------------------

TEST(CrossfadeControl, ARightClickPaintsOneDotFiftyClientPixelsAcross)
{
    auto control = MakeCrossfade(200, 200, 200, 200); // zoom 1
    ASSERT_EQ(TintAt(*control, 100, 100), Tint::Red);

    RightClick(*control, {100, 100});

    ASSERT_EQ(control->GetStrokes().size(), 1u);
    const PeepholeStroke& dot = control->GetStrokes().front();
    EXPECT_EQ(dot.x1, dot.x2);
    EXPECT_EQ(dot.y1, dot.y2);
    EXPECT_FLOAT_EQ(dot.width, 50.0f);
    EXPECT_TRUE(dot.paint);
    int across = 0;
    for (int x = 0; x < 200; ++x)
        across += TintAt(*control, x, 100) == Tint::Green ? 1 : 0;
    constexpr int RimTolerance = 2; // anti-aliased rim and the overlay's half-pixel placement
    EXPECT_NEAR(across, 50, RimTolerance);
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);
}

struct WidthCase {
    const char* name;
    friend void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }
    double zoom;
    float brushSize;
    float width;
};

class CrossfadeStrokeWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(CrossfadeStrokeWidth, IsTheBrushSizeInImagePixelsAtTheZoomOfPainting)
{
    auto control = MakeCrossfade(200, 200, 400, 400); // fit zoom 0.5
    control->SetZoom(GetParam().zoom, true);
    control->SetBrushSize(GetParam().brushSize);
    RightClick(*control, {100, 100});
    control->SetZoom(1.0, true);
    control->SetBrushSize(imageview::DefaultBrushSize);

    ASSERT_EQ(control->GetStrokes().size(), 1u);
    EXPECT_FLOAT_EQ(control->GetStrokes().front().width, GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossfadeStrokeWidth,
                         testing::Values(WidthCase{"ZoomTwo", 2.0, 50.0f, 25.0f},
                                         WidthCase{"ZoomHalf", 0.5, 50.0f, 100.0f},
                                         WidthCase{"LargeBrushZoomTwo", 2.0, 400.0f, 200.0f},
                                         WidthCase{"SmallBrushZoomHalf", 0.5, 4.0f, 8.0f},
                                         WidthCase{"BrushBeyondTheLimitIsTheLimit", 1.0, 1000.0f, 400.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame's pixels on row `y` that the brush circle's light ring brightened over the grey.
std::vector<int> RingColumns(const CImageViewBase& control, int y)
{
    std::vector<int> columns;
    for (int x = 0; x < control.GetClientWidth(); ++x) {
        const QColor shown = FramePixel(control, x, y);
        if (shown.red() > 200 && shown.green() > 200 && shown.blue() > 200)
            columns.push_back(x);
    }
    return columns;
}

TEST(CrossfadeControl, CheckViewsShowTheWholePhotoWithoutTheOverlayAndChangeNothing)
{
    auto control = MakeControl<CrossfadeProbe>(100, 100);
    control->SetSourceImages(Uniform(100, 100, 100, 100, 100), Uniform(100, 100, 60, 160, 120),
                             UniformMask(100, 100, 255));
    RightClick(*control, {50, 50});
    const std::vector<PeepholeStroke> strokes = control->GetStrokes();
    const QColor blended = FramePixel(*control, 80, 20);

    control->ShowDifference(cv::Mat(100, 100, CV_8UC3, cv::Scalar(30, 40, 50)));
    EXPECT_TRUE(control->ShowsDifference());
    EXPECT_EQ(FramePixel(*control, 80, 20), QColor(50, 40, 30)); // B, G, R in, R, G, B shown
    EXPECT_EQ(FramePixel(*control, 50, 50), QColor(50, 40, 30)); // the painted spot too

    // Flickering shows the primary at fades from 0.5 on, else the secondary, over any other view.
    control->SetFlicker(true);
    EXPECT_EQ(FramePixel(*control, 80, 20), QColor(100, 100, 100));
    control->SetFlicker(false);
    control->SetFade(0.25f);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    QApplication::sendEvent(control.get(), &press);
    EXPECT_TRUE(control->IsFlickering());
    EXPECT_EQ(FramePixel(*control, 80, 20), QColor(120, 160, 60));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier);
    QApplication::sendEvent(control.get(), &release);
    EXPECT_FALSE(control->IsFlickering());

    control->ShowDifference(cv::Mat());
    control->SetFade(0.5f);
    EXPECT_EQ(FramePixel(*control, 80, 20), blended);
    EXPECT_EQ(control->GetStrokes(), strokes);
}

TEST(CrossfadeControl, ThePointerShowsACircleOfTheBrushSizeUntilItLeaves)
{
    auto control = MakeCrossfade(300, 300, 300, 300);
    control->SetBrushSize(100.0f);
    SendMouse(*control, QEvent::MouseMove, Qt::NoButton, {150, 150});

    const std::vector<int> ring = RingColumns(*control, 150);
    ASSERT_GE(ring.size(), 2u);
    EXPECT_NEAR(ring.front(), 100, 2);
    EXPECT_NEAR(ring.back(), 200, 2);

    control->SetBrushSize(200.0f);
    const std::vector<int> larger = RingColumns(*control, 150);
    ASSERT_GE(larger.size(), 2u);
    EXPECT_NEAR(larger.front(), 50, 2);
    EXPECT_NEAR(larger.back(), 250, 2);
    EXPECT_TRUE(control->GetStrokes().empty()); // moving without a button paints nothing

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control.get(), &leave);
    EXPECT_TRUE(RingColumns(*control, 150).empty());
}

TEST(CrossfadeControl, LeavingTheImageDrawsNothingAndComingBackJoinsFromTheLastPointInside)
{
    auto control = MakeCrossfade(200, 200, 200, 100); // zoom 1, image on client rows 50 to 150
    float startX = 0, startY = 0, endX = 0, endY = 0;
    ASSERT_TRUE(control->ClientToImage(40, 80, &startX, &startY));
    ASSERT_TRUE(control->ClientToImage(160, 120, &endX, &endY));

    SendMouse(*control, QEvent::MouseButtonPress, Qt::RightButton, {40, 80});
    SendMouse(*control, QEvent::MouseMove, Qt::RightButton, {100, 10});
    SendMouse(*control, QEvent::MouseMove, Qt::RightButton, {100, 190});
    SendMouse(*control, QEvent::MouseMove, Qt::RightButton, {160, 120});
    SendMouse(*control, QEvent::MouseButtonRelease, Qt::RightButton, {160, 120});

    const std::vector<PeepholeStroke> expected{{startX, startY, startX, startY, 50.0f, true},
                                               {startX, startY, endX, endY, 50.0f, true}};
    EXPECT_EQ(control->GetStrokes(), expected);
    EXPECT_EQ(TintAt(*control, 100, 100), Tint::Green); // on the joining segment
    EXPECT_EQ(TintAt(*control, 95, 52), Tint::Red);     // near any segment towards the outside points
}

TEST(CrossfadeControl, TheLeftButtonPansAndPaintingNeverPans)
{
    auto control = MakeCrossfade(100, 100, 200, 200);
    control->SetZoom(2.0, true);
    const float panX = control->GetPanX();

    SendMouse(*control, QEvent::MouseButtonPress, Qt::RightButton, {50, 50});
    SendMouse(*control, QEvent::MouseMove, Qt::RightButton, {70, 50});
    SendMouse(*control, QEvent::MouseButtonRelease, Qt::RightButton, {70, 50});
    EXPECT_FLOAT_EQ(control->GetPanX(), panX);
    EXPECT_EQ(control->GetStrokes().size(), 2u);

    SendMouse(*control, QEvent::MouseButtonPress, Qt::LeftButton, {50, 50});
    SendMouse(*control, QEvent::MouseMove, Qt::LeftButton, {70, 50});
    SendMouse(*control, QEvent::MouseButtonRelease, Qt::LeftButton, {70, 50});
    EXPECT_FLOAT_EQ(control->GetPanX(), panX - 10.0f); // 20 client pixels at zoom 2
    EXPECT_EQ(control->GetStrokes().size(), 2u);
}

TEST(CrossfadeControl, NothingIsPaintedOutsideTheImageOrWithoutImages)
{
    auto empty = MakeControl<CrossfadeProbe>(200, 200);
    RightClick(*empty, {100, 100});
    EXPECT_FALSE(empty->HasStrokes());
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);

    auto control = MakeCrossfade(200, 200, 200, 100);
    SendMouse(*control, QEvent::MouseButtonPress, Qt::RightButton, {100, 20});
    EXPECT_FALSE(control->HasStrokes());
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);
    SendMouse(*control, QEvent::MouseButtonRelease, Qt::RightButton, {100, 20});
}

// ---- Paint, erase and the result mask ----------------------------------------------------------

struct OverlapCase {
    const char* name;
    friend void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }
    std::vector<bool> modes; // one dot at the same place per entry: true paints
    bool painted;
};

class CrossfadeOverlap : public testing::TestWithParam<OverlapCase> {};

TEST_P(CrossfadeOverlap, TheLaterStrokeDecides)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    for (const bool paint : GetParam().modes) {
        control->SetPaintMode(paint);
        control->PaintSegment({50.0f, 50.0f}, {50.0f, 50.0f});
    }
    EXPECT_EQ(TintAt(*control, 50, 50), GetParam().painted ? Tint::Green : Tint::Red);
    EXPECT_EQ(control->GetPeephole().at<uchar>(50, 50), GetParam().painted ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossfadeOverlap,
    testing::Values(OverlapCase{"Paint", {true}, true}, OverlapCase{"EraseOnNothing", {false}, false},
                    OverlapCase{"PaintThenErase", {true, false}, false}, OverlapCase{"EraseThenPaint", {false, true}, true},
                    OverlapCase{"PaintErasePaint", {true, false, true}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrossfadeControl, PeepholeIsSetOnlyWherePaintedAndValid)
{
    // 102 columns: no power of two divides the width, so a row's last pixels count too.
    cv::Mat validity = UniformMask(102, 80, 255);
    validity.colRange(0, 50).setTo(cv::Scalar::all(0));
    auto control = MakeCrossfade(102, 80, 102, 80, validity);
    EXPECT_EQ(cv::countNonZero(control->GetPeephole()), 0);

    control->PaintSegment({10.0f, 40.0f}, {90.0f, 40.0f}); // 50 wide: rows 15 to 65, columns to 115

    const cv::Mat peephole = control->GetPeephole();
    ASSERT_EQ(peephole.rows, 80);
    ASSERT_EQ(peephole.cols, 102);
    ASSERT_EQ(peephole.type(), CV_8UC1);
    for (const int column : {50, 70, 97, 100, 101})
        EXPECT_EQ(peephole.at<uchar>(40, column), 255) << "painted and valid, column " << column;
    EXPECT_EQ(peephole.at<uchar>(40, 30), 0); // painted, not valid
    EXPECT_EQ(peephole.at<uchar>(5, 70), 0);  // valid, not painted
    EXPECT_EQ(peephole.at<uchar>(5, 101), 0);
    cv::Mat twoValued;
    cv::inRange(peephole, 1, 254, twoValued);
    EXPECT_EQ(cv::countNonZero(twoValued), 0);
}

// ---- Lifecycle ------------------------------------------------------------------------------

TEST(CrossfadeControl, AResizeKeepsTheOverlay)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->PaintSegment({30.0f, 30.0f}, {30.0f, 30.0f});

    control->resize(160, 120);
    control->OnSize(0, 160, 120);

    const QPoint painted = ClientOf(*control, 30.0f, 30.0f);
    const QPoint unpainted = ClientOf(*control, 80.0f, 80.0f);
    EXPECT_EQ(TintAt(*control, painted.x(), painted.y()), Tint::Green);
    EXPECT_EQ(TintAt(*control, unpainted.x(), unpainted.y()), Tint::Red);
    EXPECT_TRUE(control->HasStrokes());
}

TEST(CrossfadeControl, NewSourceImagesStartAnEmptyPeepholeAtHalfFade)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->SetFade(0.8f);
    control->PaintSegment({50.0f, 50.0f}, {50.0f, 50.0f});

    control->SetSourceImages(Uniform(100, 100, Grey, Grey, Grey), Uniform(100, 100, Grey, Grey, Grey),
                             UniformMask(100, 100, 255));

    EXPECT_FALSE(control->HasStrokes());
    EXPECT_EQ(TintAt(*control, 50, 50), Tint::Red);
    EXPECT_FLOAT_EQ(control->GetFade(), 0.5f);
}

TEST(CrossfadeControl, ClearPeepholeForgetsTheStrokesAndTurnsTheOverlayRed)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->PaintSegment({50.0f, 50.0f}, {50.0f, 50.0f});
    control->ClearPeephole();
    EXPECT_FALSE(control->HasStrokes());
    EXPECT_EQ(TintAt(*control, 50, 50), Tint::Red);
    EXPECT_EQ(cv::countNonZero(control->GetPeephole()), 0);
}

// The base mask shows on the overlay as painted strokes do, and strokes still paint and erase
// over it, whichever way the overlay is drawn again.
TEST(CrossfadeControl, TheBaseMaskShowsUnderTheStrokes)
{
    auto control = MakeCrossfade(100, 100, 100, 100); // zoom 1
    cv::Mat base = UniformMask(100, 100, 0);
    base.colRange(0, 50).setTo(255);
    control->SetBaseMask(base);
    EXPECT_EQ(TintAt(*control, 20, 20), Tint::Green);
    EXPECT_EQ(TintAt(*control, 80, 20), Tint::Red);

    control->PaintSegment({80.0f, 80.0f}, {80.0f, 80.0f});
    control->SetPaintMode(false);
    control->PaintSegment({20.0f, 80.0f}, {20.0f, 80.0f});
    const auto expectStrokesOverBase = [&control](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(TintAt(*control, 20, 20), Tint::Green);
        EXPECT_EQ(TintAt(*control, 80, 20), Tint::Red);
        EXPECT_EQ(TintAt(*control, 80, 80), Tint::Green);
        EXPECT_EQ(TintAt(*control, 20, 80), Tint::Red);
        const cv::Mat peephole = control->GetPeephole();
        EXPECT_EQ(peephole.at<std::uint8_t>(20, 20), 255);
        EXPECT_EQ(peephole.at<std::uint8_t>(80, 80), 255);
        EXPECT_EQ(peephole.at<std::uint8_t>(80, 20), 0);
    };
    expectStrokesOverBase("painting");
    std::vector<PeepholeStroke> strokes = control->GetStrokes();
    control->SetStrokes({});
    control->SetStrokes(strokes); // as undo and redo give them back
    expectStrokesOverBase("new strokes");
    control->SetBaseMask(base.clone()); // as a newly found mask arrives
    expectStrokesOverBase("new base mask");

    control->ClearPeephole();
    EXPECT_EQ(TintAt(*control, 20, 80), Tint::Green);
    EXPECT_EQ(TintAt(*control, 80, 80), Tint::Red);
    control->SetBaseMask(cv::Mat());
    EXPECT_EQ(TintAt(*control, 20, 80), Tint::Red);
}

// A grey base mask mixes the tints as it mixes the photos.
TEST(CrossfadeControl, AGreyBaseMaskMixesTheTints)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->SetBaseMask(UniformMask(100, 100, 128));
    const QColor shown = FramePixel(*control, 50, 50);
    EXPECT_NEAR(shown.red(), shown.green(), 2);
    EXPECT_LT(shown.blue(), shown.red() - 30); // half red, half green: neither tint alone nor none
    EXPECT_LT(shown.red(), Grey + 10);
}

TEST(CrossfadeControl, RegionsAreOutlinedUntilNewImagesCome)
{
    auto control = MakeCrossfade(100, 100, 100, 100); // zoom 1
    cv::Mat regions = UniformMask(100, 100, 0);
    regions(cv::Rect(20, 20, 40, 40)).setTo(255);
    const QColor before = FramePixel(*control, 20, 40);
    control->SetRegions(regions);
    const QColor outline = FramePixel(*control, 20, 40);
    EXPECT_GT(outline.green(), before.green() + 60);
    EXPECT_EQ(FramePixel(*control, 40, 40), before) << "inside, the overlay alone";

    control->SetSourceImages(Uniform(100, 100, Grey, Grey, Grey), Uniform(100, 100, Grey, Grey, Grey),
                             UniformMask(100, 100, 255));
    EXPECT_FALSE(control->HasRegions());
    EXPECT_EQ(FramePixel(*control, 20, 40), before);
}

// ---- Project file ---------------------------------------------------------------------------

QByteArray StrokeBytes(const std::vector<PeepholeStroke>& strokes, const std::vector<std::uint8_t>& flags)
{
    QByteArray bytes;
    const auto append = [&bytes](const void* value, int size) { bytes.append(static_cast<const char*>(value), size); };
    const std::uint32_t count = std::uint32_t(strokes.size());
    append(&count, 4); // little-endian on this machine, as the file is
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const float fields[] = {strokes[i].x1, strokes[i].y1, strokes[i].x2, strokes[i].y2, strokes[i].width};
        append(fields, sizeof fields);
        append(&flags[i], 1);
    }
    return bytes;
}

QByteArray Store(CImageViewCrossfade& control)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fw::Archive archive(buffer, fw::Archive::Mode::Store, "project.fotoweld");
    control.Serialize(archive);
    archive.Close();
    return bytes;
}

void Load(CImageViewCrossfade& control, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fw::Archive archive(buffer, fw::Archive::Mode::Load, "project.fotoweld");
    control.Serialize(archive);
}

const std::vector<PeepholeStroke> TwoStrokes{{10.5f, 20.0f, 60.0f, 20.0f, 25.0f, true},
                                             {60.0f, 20.0f, 60.0f, 70.25f, 12.5f, false}};

TEST(CrossfadeControl, StrokesAreStoredAsCountThenTwentyOneBytesEach)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    EXPECT_EQ(Store(*control), QByteArray(4, '\0'));

    Load(*control, StrokeBytes(TwoStrokes, {1, 0}));

    EXPECT_EQ(control->GetStrokes(), TwoStrokes);
    EXPECT_EQ(Store(*control), StrokeBytes(TwoStrokes, {1, 0}));
}

TEST(CrossfadeControl, AnyNonZeroFlagLoadsAsPaintAndIsStoredAsOne)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    Load(*control, StrokeBytes({TwoStrokes[0]}, {7}));
    ASSERT_EQ(control->GetStrokes().size(), 1u);
    EXPECT_TRUE(control->GetStrokes().front().paint);
    EXPECT_EQ(Store(*control), StrokeBytes({TwoStrokes[0]}, {1}));
}

TEST(CrossfadeControl, LoadedStrokesShowAndTheNextStrokePaintsInTheCurrentMode)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->SetPaintMode(true);
    const std::vector<PeepholeStroke> paintThenErase{{20.0f, 20.0f, 20.0f, 20.0f, 20.0f, true},
                                                     {80.0f, 80.0f, 80.0f, 80.0f, 20.0f, true},
                                                     {80.0f, 80.0f, 80.0f, 80.0f, 20.0f, false}};
    Load(*control, StrokeBytes(paintThenErase, {1, 1, 0}));
    EXPECT_EQ(TintAt(*control, 20, 20), Tint::Green);
    EXPECT_EQ(TintAt(*control, 80, 80), Tint::Red);

    RightClick(*control, {50, 50});

    EXPECT_EQ(TintAt(*control, 50, 50), Tint::Green);
    EXPECT_TRUE(control->GetStrokes().back().paint);
}

TEST(CrossfadeControl, AFileEndingInsideTheStrokesKeepsWhatWasReadAndTheOverlayUsable)
{
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->SetPaintMode(false);
    QByteArray bytes = StrokeBytes(TwoStrokes, {1, 0});
    bytes.chop(3);

    EXPECT_THROW(Load(*control, bytes), fw::ArchiveException);

    EXPECT_EQ(control->GetStrokes(), std::vector<PeepholeStroke>{TwoStrokes[0]});
    control->DrawScene();
    ASSERT_EQ(TintAt(*control, 30, 20), Tint::Green); // the painting stroke that was read
    control->PaintSegment({30.0f, 20.0f}, {30.0f, 20.0f}); // still in Erase mode
    EXPECT_EQ(TintAt(*control, 30, 20), Tint::Red);
}

// ---- Failures ---------------------------------------------------------------------------------

struct SurfaceFaultCase {
    const char* name;
    friend void PrintTo(const SurfaceFaultCase& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    const char* message;
};

class CrossfadeSurfaceFault : public testing::TestWithParam<SurfaceFaultCase> {};

// Whatever surface is missing, the strokes are painted, loaded and stored as ever, and the
// mask is all 0 when it cannot be rebuilt.
TEST_P(CrossfadeSurfaceFault, IsLoggedAndTheStrokesStillCount)
{
    FaultScope faults;
    const SurfaceFaultCase& c = GetParam();
    auto control = MakeControl<CrossfadeProbe>(100, 100);
    LogCapture log;
    control->FailWhenMakingSurfaces(c.operation, E_OUTOFMEMORY);
    control->SetSourceImages(Uniform(100, 100, Grey, Grey, Grey), Uniform(100, 100, Grey, Grey, Grey),
                             UniformMask(100, 100, 255));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{ErrorLine(c.message, E_OUTOFMEMORY)});

    RightClick(*control, {50, 50});
    Load(*control, StrokeBytes(TwoStrokes, {1, 0}));
    control->ClearPeephole();
    Load(*control, StrokeBytes(TwoStrokes, {1, 0}));

    EXPECT_EQ(Store(*control), StrokeBytes(TwoStrokes, {1, 0}));
    const cv::Mat peephole = control->GetPeephole();
    EXPECT_EQ(peephole.size(), cv::Size(100, 100));
    const bool maskSurfaceMissing = std::string(c.message).find("WIC") != std::string::npos;
    EXPECT_EQ(peephole.at<uchar>(20, 30), maskSurfaceMissing ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossfadeSurfaceFault,
    testing::Values(
        SurfaceFaultCase{"MaskBitmap", "IWICImagingFactory::CreateBitmap",
                         "CImageViewCrossfade::LoadImages() - unable to create readable WIC bitmap for peephole"},
        SurfaceFaultCase{"MaskTarget", "ID2D1Factory::CreateWicBitmapRenderTarget",
                         "CImageViewCrossfade::LoadImages() - unable to create WIC render target for peephole"},
        SurfaceFaultCase{"Overlay", "ID2D1RenderTarget::CreateCompatibleRenderTarget",
                         "CImageViewCrossfade::OnD2DRenderTargetCreated() - unable to create render target for peephole"},
        SurfaceFaultCase{"OverlayBrush", "ID2D1RenderTarget::CreateSolidColorBrush",
                         "CImageViewCrossfade::OnD2DRenderTargetCreated() - unable to create brush for peephole painting"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaskFaultCase {
    const char* name;
    friend void PrintTo(const MaskFaultCase& c, std::ostream* os) { *os << c.name; }
    const char* operation;
    int failingCalls;
    const char* message;
};

class CrossfadeMaskFault : public testing::TestWithParam<MaskFaultCase> {};

TEST_P(CrossfadeMaskFault, IsLoggedAndGivesAnAllZeroMask)
{
    FaultScope faults;
    auto control = MakeCrossfade(100, 100, 100, 100);
    control->PaintSegment({50.0f, 50.0f}, {50.0f, 50.0f});
    LogCapture log;
    gpu::InjectFault(GetParam().operation, E_OUTOFMEMORY, GetParam().failingCalls);

    const cv::Mat peephole = control->GetPeephole();

    EXPECT_EQ(log.Lines(), std::vector<std::string>{ErrorLine(GetParam().message, E_OUTOFMEMORY)});
    EXPECT_EQ(peephole.size(), cv::Size(100, 100));
    EXPECT_EQ(cv::countNonZero(peephole), 0);
    EXPECT_EQ(control->GetPeephole().at<uchar>(50, 50), 255); // the next call works
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossfadeMaskFault,
    testing::Values(MaskFaultCase{"Brush", "ID2D1RenderTarget::CreateSolidColorBrush", 1,
                                  "CImageViewCrossfade::GetPeephole() - unable to create brush for WIC render target"},
                    // The replay locks the surface for drawing first; both locks fail.
                    MaskFaultCase{"Lock", "IWICBitmap::Lock", 2,
                                  "CImageViewCrossfade::GetPeephole() - unable to lock WIC bitmap bits"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
