// Two linked marker controls as the dual marker workspace holds them: adding, selecting,
// hitting, dragging, removing and clearing markers, what a frame shows of them and the
// project bytes of a marker list.

#include "controls/ImageViewMarker.h"
#include "graphics/Global.h"
#include "platform/framework/Archive.h"
#include "platform/gpu/com/FaultInjection.h"
#include "tests/controls/HostedControl.h"
#include "tests/support/LabelPixels.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <optional>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::FramePixel;
using testsupport::MakeImage;
using testsupport::Press;
using testsupport::Release;
using Hosted = testsupport::HostedControl<CImageViewMarker>;

// Left 40 x 20 fills the 80 x 60 client at zoom 2 between 10-pixel margins above and below;
// right 20 x 10 does the same at zoom 4.
class MarkerPairTest : public testing::Test {
protected:
    // Fatal checks, since every position in these tests depends on the two fit zooms. The link is
    // made by one call on the left control; most tests then act on the left and look at the right
    // for the effect.
    void SetUp() override
    {
        ASSERT_TRUE(left.control.LoadImageMat(MakeImage(40, 20)));
        ASSERT_TRUE(right.control.LoadImageMat(MakeImage(20, 10)));
        left.control.SetPartner(&right.control, true);
    }
    // The controls are members and outlive this call, so a leftover fault reaches neither their
    // destruction nor the next test.
    void TearDown() override { gpu::ClearFaults(); }

    // The result of ClientToImage() is dropped on purpose: the coordinates are wanted for points
    // off the image too.
    static cv::Point2f ImagePoint(const CImageViewMarker& control, QPoint client)
    {
        cv::Point2f point;
        control.ClientToImage(client.x(), client.y(), &point.x, &point.y);
        return point;
    }
    // at() turns a missing marker into an exception that fails the test; a negative index becomes
    // a huge one and ends the same way.
    static cv::Point2f Position(const CImageViewMarker& control, int index)
    {
        const Marker& marker = control.GetMarkers().at(size_t(index));
        return {marker.x, marker.y};
    }
    // The full click is needed, since a press without its release would leave the mouse action
    // open for the next step.
    void AddPairAt(QPoint client)
    {
        Press(left.control, client, Qt::RightButton);
        Release(left.control, client, Qt::RightButton);
    }

    Hosted left{80, 60};
    Hosted right{80, 60};
};

// At zoom 2 with a 10-pixel top margin, client (21, 21) is image point (21 / 2 - 0.5, 11 / 2 -
// 0.5) = (10, 5). The partner gets the same fraction of its own size, 10 / 40 * 20 = 5 and 5 / 20
// * 10 = 2.5.
TEST_F(MarkerPairTest, RightClickAddsPairAtRelativePositionSelectedOnBoth)
{
    AddPairAt({21, 21});
    const cv::Point2f onLeft = ImagePoint(left.control, {21, 21});
    ASSERT_EQ(left.control.GetMarkers().size(), 1u);
    ASSERT_EQ(right.control.GetMarkers().size(), 1u);
    EXPECT_EQ(Position(left.control, 0), onLeft);
    EXPECT_EQ(Position(right.control, 0), cv::Point2f(onLeft.x / 40 * 20, onLeft.y / 20 * 10));
    EXPECT_EQ(left.control.GetSelectedMarker(), 0);
    EXPECT_EQ(right.control.GetSelectedMarker(), 0);

    // A right click on a marker adds another on top of it.
    AddPairAt({21, 21});
    EXPECT_EQ(left.control.GetMarkers().size(), 2u);
    // The newest pair is the selected one, at index 1 on both sides.
    EXPECT_EQ(right.control.GetSelectedMarker(), 1);
}

TEST_F(MarkerPairTest, RightClickAddsNothingInTheMarginOrWithOneImage)
{
    AddPairAt({40, 5}); // margin above the image
    EXPECT_TRUE(left.control.GetMarkers().empty());
    right.control.ClearImage();
    // This point is on the left image, but the right side has no image to place its half of the
    // pair on. Neither side may gain a marker then, or the two lists would differ in length.
    AddPairAt({40, 30});
    EXPECT_TRUE(left.control.GetMarkers().empty());
    EXPECT_TRUE(right.control.GetMarkers().empty());
}

TEST_F(MarkerPairTest, LowerIndexWinsWhereMarkersOverlap)
{
    // The markers are one image pixel apart, 2 client pixels at zoom 2, so their hit squares
    // overlap. The click lies exactly on the second, which shows that the first hit by index
    // counts and not the nearest marker.
    left.control.AddMarker(10.0f, 10.0f);
    left.control.AddMarker(11.0f, 10.0f);
    const QPoint onSecond(2 * 11 + 1, 10 + 2 * 10 + 1); // client position of image point (11, 10)
    ASSERT_EQ(ImagePoint(left.control, onSecond), cv::Point2f(11.0f, 10.0f));
    Press(left.control, onSecond);
    Release(left.control, onSecond);
    EXPECT_EQ(left.control.GetSelectedMarker(), 0);
    // AddMarker() does not cross to the partner either, unlike a right click.
    EXPECT_EQ(right.control.GetMarkers().size(), 0u); // a selection adds nothing on the partner
}

struct HitCase {
    const char* name;
    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
    double zoomFactor;        // times the fit zoom
    // Positive y is below the click, as in client coordinates.
    float offsetX, offsetY;   // marker position relative to the click, in client pixels
    bool hit;
};

class MarkerHitTest : public MarkerPairTest, public testing::WithParamInterface<HitCase> {};

TEST_P(MarkerHitTest, HitSquareIsFourClientPixelsAtEveryZoom)
{
    const HitCase& hit = GetParam();
    // The zoom comes first, because the click's image point and the size of a client pixel both
    // depend on it.
    left.control.SetZoom(left.control.GetMinZoom() * hit.zoomFactor, true);
    const QPoint click(40, 30);
    const cv::Point2f point = ImagePoint(left.control, click);
    // Turns client pixels into image pixels. At the fit zoom of 2 the factor is 0.5, so 3.9 client
    // pixels are 1.95 image pixels; at 20 times the fit zoom it is 1 / 40.
    const float imagePerClient = float(1.0 / left.control.GetZoom());
    left.control.AddMarker(point.x + hit.offsetX * imagePerClient, point.y + hit.offsetY * imagePerClient);
    Press(left.control, click);
    Release(left.control, click);
    // -1 stands for no selection. A miss can only yield it because AddMarker() leaves the new
    // marker unselected.
    EXPECT_EQ(left.control.GetSelectedMarker(), hit.hit ? 0 : -1);
}

// 3.9 and 4.1 lie on either side of the limit of 4. The corner rows tell a square from a circle: a
// marker 3.9 away on both axes is about 5.5 away in a straight line and is still hit.
INSTANTIATE_TEST_SUITE_P(
    Squares, MarkerHitTest,
    testing::Values(HitCase{"FitInsideRight", 1.0, 3.9f, 0.0f, true},
                    HitCase{"FitInsideCorner", 1.0, -3.9f, 3.9f, true},
                    HitCase{"FitOutsideRight", 1.0, 4.1f, 0.0f, false},
                    HitCase{"FitOutsideAbove", 1.0, 0.0f, -4.1f, false},
                    HitCase{"ZoomedInsideCorner", 3.5, 3.9f, -3.9f, true},
                    HitCase{"ZoomedOutsideLeft", 3.5, -4.1f, 0.0f, false},
                    HitCase{"FarZoomedInsideBelow", 20.0, 0.0f, 3.9f, true},
                    HitCase{"FarZoomedOutsideCorner", 20.0, 4.1f, 4.1f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkerPairTest, DragMovesOnlyTheDraggedSideAndStopsAtTheImageEdgeWithoutPanning)
{
    // At twice the fit zoom part of the image is out of view, so there is room to pan and an
    // unwanted pan would show.
    left.control.SetZoom(left.control.GetMinZoom() * 2, true);
    const float panX = left.control.GetPanX();
    const float panY = left.control.GetPanY();
    AddPairAt({40, 30});
    const cv::Point2f partnerBefore = Position(right.control, 0);

    Press(left.control, {41, 31}); // within the hit square
    testsupport::Move(left.control, {50, 36});
    // The marker takes the pointer's own position. It was pressed one pixel off its centre, and
    // that offset is not kept: at zoom 4 it goes from (19.5, 9.5) to (19.5 + 10 / 4, 9.5 + 6 / 4)
    // = (22, 11).
    EXPECT_EQ(Position(left.control, 0), ImagePoint(left.control, {50, 36}));
    // Image x would be 19.5 - 100 / 4 = -5.5. The whole step is ignored, so the marker keeps its
    // last position and is not pushed to the edge.
    testsupport::Move(left.control, {-60, 36}); // off the image: stays
    EXPECT_EQ(Position(left.control, 0), ImagePoint(left.control, {50, 36}));
    Release(left.control, {-60, 36});

    // Adding a pair crosses to the partner but dragging does not, so each side can be placed on
    // its own.
    EXPECT_EQ(Position(right.control, 0), partnerBefore);
    EXPECT_FLOAT_EQ(left.control.GetPanX(), panX);
    EXPECT_FLOAT_EQ(left.control.GetPanY(), panY);
    // The capture must be given up even when the button is released outside the control.
    EXPECT_EQ(fw::Window::GetCapture(), nullptr);
}

TEST_F(MarkerPairTest, LeftDragOnEmptyImagePansAndKeepsTheSelection)
{
    left.control.SetZoom(left.control.GetMinZoom() * 2, true);
    AddPairAt({40, 30});
    const float panX = left.control.GetPanX();
    // 20 client pixels from the marker, well beyond its hit square of 4, so this press starts a
    // pan.
    Press(left.control, {60, 30});
    testsupport::Move(left.control, {50, 30});
    Release(left.control, {50, 30});
    // Ten pixels to the left at zoom 4 add 10 / 4 = 2.5 to pan x.
    EXPECT_FLOAT_EQ(left.control.GetPanX(), panX + 10 / float(left.control.GetZoom()));
    EXPECT_EQ(left.control.GetSelectedMarker(), 0);
    EXPECT_EQ(right.control.GetSelectedMarker(), 0);
}

TEST_F(MarkerPairTest, RemoveAndClearCrossToThePartnerOnce)
{
    // The clicks are 20 client pixels apart, so the three markers do not overlap and keep the
    // order of the clicks.
    for (int x : {20, 40, 60})
        AddPairAt({x, 30});
    const cv::Point2f lastLeft = Position(left.control, 2);
    const cv::Point2f lastRight = Position(right.control, 2);
    // Selected on both sides explicitly, so that the checks for -1 below mean something on each
    // control.
    left.control.SelectMarker(1);
    right.control.SelectMarker(1);

    left.control.RemoveMarker(left.control.GetSelectedMarker(), true);
    // Two are left on each side. If the partner passed the removal back, a second marker would be
    // gone.
    ASSERT_EQ(left.control.GetMarkers().size(), 2u);
    ASSERT_EQ(right.control.GetMarkers().size(), 2u);
    // Later markers move down by one: the former index 2 is now 1, on both sides, so the pairs
    // still match by index.
    EXPECT_EQ(Position(left.control, 1), lastLeft);
    EXPECT_EQ(Position(right.control, 1), lastRight);
    // The selection is dropped, not handed to the marker that moved into the freed index.
    EXPECT_EQ(left.control.GetSelectedMarker(), -1);
    EXPECT_EQ(right.control.GetSelectedMarker(), -1);

    left.control.ClearAllMarkers();
    EXPECT_TRUE(left.control.GetMarkers().empty());
    EXPECT_TRUE(right.control.GetMarkers().empty());
}

TEST_F(MarkerPairTest, MarkersAreCirclesInTheMarkerColourTheSelectedOneFilled)
{
    // A uniform dark image, so only the markers carry colour.
    left.control.LoadImageMat(cv::Mat(20, 40, CV_8UC3, cv::Scalar(30, 30, 30)));
    // Frame pixels are in B, G, R order.
    const cv::Vec3b dark(30, 30, 30);
    const cv::Vec3b green(0, 255, 0);
    left.control.AddMarker(5.0f, 5.0f);  // unselected, centred on client (11, 21)
    left.control.AddMarker(25.0f, 5.0f); // selected, centred on client (51, 21)
    left.control.SelectMarker(1);

    // Both the centre and a point 2 pixels off it on each axis have the marker colour, which shows
    // a filled circle and not just a dot or an outline.
    EXPECT_EQ(FramePixel(left.control, 51, 21), green);
    EXPECT_EQ(FramePixel(left.control, 49, 19), green);
    // The centre of an unselected marker lets the image through.
    EXPECT_EQ(FramePixel(left.control, 11, 21), dark);
    // The outline of radius 4 crosses pixels 14 and 15 of the centre row.
    EXPECT_GT(FramePixel(left.control, 14, 21)[1] + FramePixel(left.control, 15, 21)[1], 2 * 30 + 150);
    EXPECT_EQ(FramePixel(left.control, 11, 29), dark); // beyond the radius

    // The colour is given as red, green, blue from 0 to 1, so pure red reads back as (0, 0, 255).
    left.control.SetMarkerColour(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(FramePixel(left.control, 51, 21), cv::Vec3b(0, 0, 255));
}

// On a photo of any colour, even the marker's own, a marker keeps a ring darker and a ring
// lighter than the photo around its circle.
TEST_F(MarkerPairTest, MarkersAreRingedDarkAndLightOnAnyBackground)
{
    const struct {
        const char* name;
        cv::Scalar colour; // B, G, R
    } backgrounds[] = {{"black", {0, 0, 0}}, {"white", {255, 255, 255}}, {"the marker colour", {0, 255, 0}},
        {"mid grey", {128, 128, 128}}};
    for (const auto& background : backgrounds) {
        left.control.LoadImageMat(cv::Mat(20, 40, CV_8UC3, background.colour));
        left.control.AddMarker(5.0f, 5.0f); // centred on client (11, 21)
        left.control.DrawScene();
        int darkest = 255 * 3;
        int lightest = 0;
        // Client pixels 16 to 19 on the marker's row, just outside the outline of radius 4.
        for (int x = 11 + 5; x <= 11 + 8; ++x) {
            const cv::Vec3b pixel = FramePixel(left.control, x, 21);
            darkest = std::min(darkest, pixel[0] + pixel[1] + pixel[2]);
            lightest = std::max(lightest, pixel[0] + pixel[1] + pixel[2]);
        }
        // Brightness is the sum of the three channels, from 0 to 765.
        const int plain = int(background.colour[0] + background.colour[1] + background.colour[2]);
        // One ring must be at least 150 darker than the photo, unless the photo is too dark for
        // that, when below 120 is enough. Black has a sum of 0 and gets the limit 120, mid grey
        // has 384 and gets 234.
        EXPECT_LT(darkest, std::max(plain - 150, 120)) << background.name;
        // The mirrored rule for the light ring: mid grey needs more than 384 + 150 = 534, and
        // white, where 765 + 150 cannot be reached, more than 645.
        EXPECT_GT(lightest, std::min(plain + 150, 3 * 255 - 120)) << background.name;
    }
}

TEST_F(MarkerPairTest, MarkersWithoutTwoDimensionalTargetAreNotDrawn)
{
    // Armed after both controls exist, so the next such call, made by the resize of the left one,
    // takes it.
    gpu::InjectFault("ID2D1Factory::CreateDxgiSurfaceRenderTarget", E_FAIL);
    left.Resize(80, 60 + 2); // a new size makes new targets
    AddPairAt({40, 31});
    EXPECT_EQ(left.control.GetMarkers().size(), 1u);
    // A pair added by a click is selected and would be filled green at its centre. The marker
    // exists in the list but is missing in the frame.
    EXPECT_NE(FramePixel(left.control, 40, 31), cv::Vec3b(0, 255, 0));
}

TEST_F(MarkerPairTest, MarkerListRoundTripsThroughTheProjectBytes)
{
    // Negative y is outside the image, yet AddMarker() keeps it, and the bytes must carry it
    // unchanged.
    left.control.AddMarker(1.5f, -2.0f);
    left.control.AddMarker(39.0f, 19.25f);
    left.control.SelectMarker(1);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        fw::Archive archive(bytes, fw::Archive::Mode::Store, "markers");
        left.control.Serialize(archive);
        // Closed before the buffer is read, so that nothing is still held back in the archive.
        archive.Close();
    }
    // A 4-byte count and then two 4-byte floats for each marker, 20 bytes in all. The selection is
    // not among them.
    std::vector<char> expected(4 + 2 * 8);
    const uint32_t count = 2;
    const float values[] = {1.5f, -2.0f, 39.0f, 19.25f};
    std::memcpy(expected.data(), &count, 4); // little-endian machine
    std::memcpy(expected.data() + 4, values, sizeof(values));
    EXPECT_EQ(std::vector<char>(bytes.data().begin(), bytes.data().end()), expected);

    // A QBuffer has to be closed before it can be opened in another mode; opening it again starts
    // at the first byte.
    bytes.close();
    bytes.open(QIODevice::ReadOnly);
    fw::Archive archive(bytes, fw::Archive::Mode::Load, "markers");
    right.control.Serialize(archive);
    ASSERT_EQ(right.control.GetMarkers().size(), 2u);
    // This point lies outside the right image of 20 x 10 and is kept all the same: loading does
    // not check positions against the image.
    EXPECT_EQ(Position(right.control, 1), cv::Point2f(39.0f, 19.25f));
    // The left side had marker 1 selected when it was stored; a loaded list starts without a
    // selection.
    EXPECT_EQ(right.control.GetSelectedMarker(), -1);
    EXPECT_EQ(left.control.GetMarkers().size(), 2u); // the partner is not told
}

// Labels are light strokes on a dark halo, so on a mid-grey photo both show; the pair the fit
// rejected is crossed through its marker, the others are not.
TEST(MarkerLabelTest, LabelsShowBesideEachMarkerAndARejectedPairIsCrossed)
{
    testsupport::HostedControl<CImageViewMarker> hosted(200, 150);
    CImageViewMarker& control = hosted.control;
    ASSERT_TRUE(control.LoadImageMat(cv::Mat(75, 100, CV_8UC3, cv::Scalar(128, 128, 128)))); // zoom 2
    const std::vector<QPoint> centres{{40, 80}, {140, 80}};
    // Goes through the control's own mapping, so the markers sit exactly on these client points
    // and the pixel checks below can use fixed offsets.
    for (const QPoint& client : centres) {
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(control.ClientToImage(client.x(), client.y(), &x, &y));
        control.AddMarker(x, y);
    }
    // With nothing selected both circles stay open, which lets the cross show inside them.
    control.SelectMarker(-1); // draws the markers
    const auto centre = [&](int index) { return centres[size_t(index)]; };
    // Darkest and lightest pixel of the label area up and to the right of a marker.
    const auto labelRange = [&](int index) {
        int darkest = 255;
        int lightest = 0;
        for (int y = centre(index).y() - 15; y <= centre(index).y() - 4; ++y) {
            for (int x = centre(index).x() + 8; x <= centre(index).x() + 30; ++x) { // beyond the rings
                const cv::Vec3b pixel = FramePixel(control, x, y);
                // One channel is enough, since the image, the halo and the strokes are told apart
                // by brightness alone.
                darkest = std::min(darkest, int(pixel[1]));
                lightest = std::max(lightest, int(pixel[1]));
            }
        }
        return std::make_pair(darkest, lightest);
    };
    // Inside the circle, which is not filled, on the cross's diagonal.
    const auto onCross = [&](int index) { return FramePixel(control, centre(index).x() + 2, centre(index).y() + 2); };
    // Without a label source the area is plain image, with 128 as both its darkest and lightest
    // value.
    EXPECT_EQ(labelRange(0), std::make_pair(128, 128));
    // Kept as the reference for a circle without a cross; the other marker must look the same for
    // now.
    const cv::Vec3b uncrossed = onCross(0);
    EXPECT_EQ(onCross(1), uncrossed);

    // One entry for each marker in marker order: the error and whether the pair was rejected. Just
    // the second is flagged.
    control.SetPairLabelSource([] { return std::vector<PairLabel>{{0.4f, false}, {12.5f, true}}; });

    for (const int index : {0, 1}) {
        EXPECT_LT(labelRange(index).first, 60) << "halo of label " << index;
        EXPECT_GT(labelRange(index).second, 220) << "strokes of label " << index;
    }
    // The label alone must not bring a cross, so the first marker keeps its old look.
    EXPECT_EQ(onCross(0), uncrossed);
    EXPECT_NE(onCross(1), uncrossed);

    // No label while the labels do not match the markers one to one.
    control.SetPairLabelSource([] { return std::vector<PairLabel>{{0.4f, false}}; });
    // One label for two markers: even the first, which has an entry, goes without, and the second
    // loses its cross.
    EXPECT_EQ(labelRange(0), std::make_pair(128, 128));
    EXPECT_EQ(onCross(1), uncrossed);
}

// Markers count from 0 but pairs are shown from 1. 12.46 is rounded to 12.5, not cut to 12.4, and
// a negative error means that there is none to show.
TEST(PairLabelTest, TextIsPairNumberAndErrorToOneDecimalOrADash)
{
    EXPECT_EQ(imageview::PairLabelText(0, 0.04f), "1: 0.0");
    EXPECT_EQ(imageview::PairLabelText(11, 12.46f), "12: 12.5");
    EXPECT_EQ(imageview::PairLabelText(3, -1.0f), "4: \u2013");
    // "1" is two strokes, ":" two dots, "8" seven strokes, the dash one; a space adds nothing.
    EXPECT_EQ(imageview::LabelStrokes("1: 8", 0, 0).size(), 2u + 2u + 7u);
    // The dash takes three bytes in UTF-8 but must be read as one character with one stroke.
    EXPECT_EQ(imageview::LabelStrokes("1: \u2013", 0, 0).size(), 2u + 2u + 1u);
}

struct LabelPlaceCase {
    const char* name;
    friend void PrintTo(const LabelPlaceCase& c, std::ostream* os) { *os << c.name; }
    QPoint centre; // client pixels of a 200 x 150 control
    float error;
};

// Needs no partner, so each case builds a single control of its own.
class MarkerLabelPlaceTest : public testing::TestWithParam<LabelPlaceCase> {};

// Every character reads, the colon and the decimal point too, and a marker near an edge has
// its label moved inside rather than cut.
TEST_P(MarkerLabelPlaceTest, LabelReadsWholeInsideTheControl)
{
    testsupport::HostedControl<CImageViewMarker> hosted(200, 150);
    CImageViewMarker& control = hosted.control;
    ASSERT_TRUE(control.LoadImageMat(cv::Mat(75, 100, CV_8UC3, cv::Scalar(128, 128, 128)))); // zoom 2
    float x = 0.0f;
    float y = 0.0f;
    // Fatal, because a centre off the image would make the marker and its expected label
    // meaningless.
    ASSERT_TRUE(control.ClientToImage(GetParam().centre.x(), GetParam().centre.y(), &x, &y));
    control.AddMarker(x, y);
    const float error = GetParam().error;
    // Captured by value, so the source keeps its own copy for whenever the control asks for the
    // labels.
    control.SetPairLabelSource([error] { return std::vector<PairLabel>{{error, false}}; });
    control.SelectMarker(-1); // draws the markers

    // Back from image to client coordinates, which is the form PlaceLabel() takes.
    const imageview::ClientPoint centre = control.GetViewTransform().ImageToClient(x, y);
    const std::string text = imageview::PairLabelText(0, error);
    // This looks at the pixels of the frame; the checks below look at the computed place. Both are
    // needed, as a good place does not prove that the text was drawn there.
    EXPECT_TRUE(testsupport::ShowsLabel(control.PresentedFrame(), QPointF(centre.x, centre.y), text));
    const float width = imageview::LabelWidth(text);
    const imageview::LabelPlace place = imageview::PlaceLabel(centre.x, centre.y, width, 200, 150);
    // The halo is centred on the strokes, so half its width sticks out on each side of the text
    // box and has to fit inside the control too.
    const float halo = imageview::LabelHaloWidth / 2.0f;
    EXPECT_GE(place.left - halo, 0.0f);
    EXPECT_LE(place.left + width + halo, 200.0f);
    EXPECT_GE(place.top - halo, 0.0f);
    EXPECT_LE(place.top + imageview::LabelHeight() + halo, 150.0f);
}

// With its centre at x = 196 a marker has 4 pixels left on its right, too few for a label, which
// must be shifted. The corner rows need this on both axes, and the error of -1 covers the dash.
INSTANTIATE_TEST_SUITE_P(
    Places, MarkerLabelPlaceTest,
    testing::Values(LabelPlaceCase{"Middle", {100, 75}, 0.4f}, LabelPlaceCase{"NearTheRightEdge", {196, 75}, 12.5f},
                    LabelPlaceCase{"NearTheTop", {100, 3}, 3.0f}, LabelPlaceCase{"TopRightCorner", {197, 2}, -1.0f},
                    LabelPlaceCase{"BottomLeftCorner", {2, 148}, 10.7f}),
    [](const testing::TestParamInfo<LabelPlaceCase>& info) { return info.param.name; });

} // namespace


// ---- The loupe ---------------------------------------------------------------------------

namespace {

class MarkerLoupeTest : public testing::Test {
protected:
    // 200 x 150 fills 400 x 300 at zoom 2.
    void SetUp() override
    {
        ASSERT_TRUE(control.control.LoadImageMat(image));
        float x = 0, y = 0;
        // Client (200, 150) is the middle of the view, image point (99.5, 74.5).
        ASSERT_TRUE(control.control.ClientToImage(marker.x(), marker.y(), &x, &y));
        control.control.AddMarker(x, y);
        control.control.SelectMarker(0);
    }

    void MoveTo(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A move has no button of its own, hence NoButton; the buttons held down go in the next
        // argument.
        QMouseEvent event(QEvent::MouseMove, QPointF(point), control.control.mapToGlobal(QPointF(point)), Qt::NoButton,
            buttons, modifiers);
        QApplication::sendEvent(&control.control, &event);
    }

    // The frame shows image pixel (column, row) four times enlarged where the loupe puts it.
    void ExpectLoupeShows(const imageview::LoupeLayout& loupe, int column, int row)
    {
        // Each image pixel is a block of 4 x 4 client pixels and + 2 lands in its middle: the
        // fourth column of the loupe is read at 3 * 4 + 2 = 14 from its left side.
        const int x = int(loupe.topLeft.x) + (column - loupe.sourceLeft) * 4 + 2;
        const int y = int(loupe.topLeft.y) + (row - loupe.sourceTop) * 4 + 2;
        // An exact match, so the enlargement must keep plain blocks and not blend neighbouring
        // pixels.
        EXPECT_EQ(FramePixel(control.control, x, y), image.at<cv::Vec3b>(row, column)) << column << ", " << row;
    }

    cv::Mat image = MakeImage(200, 150);
    Hosted control{400, 300};
    const QPoint marker{200, 150}; // client pixels
};

TEST_F(MarkerLoupeTest, DraggingAMarkerShowsItsPixelsFourTimesLargerUntilTheRelease)
{
    // A selected marker alone does not bring up the loupe; it takes the drag.
    EXPECT_FALSE(control.control.CurrentLoupe());
    Press(control.control, marker);
    MoveTo(marker + QPoint(10, 6), Qt::LeftButton);

    const std::optional<imageview::LoupeLayout> loupe = control.control.CurrentLoupe();
    ASSERT_TRUE(loupe);
    const Marker& dragged = control.control.GetMarkers().front();
    // The loupe is centred on the marker's image position but placed by the pointer's client
    // position, so both go in.
    const imageview::LoupeLayout expected =
        imageview::PlaceLoupe(dragged.x, dragged.y, imageview::ClientPoint{float(marker.x() + 10), float(marker.y() + 6)});
    EXPECT_EQ(loupe->sourceLeft, expected.sourceLeft);
    EXPECT_FLOAT_EQ(loupe->topLeft.y, expected.topLeft.y);
    ExpectLoupeShows(*loupe, loupe->sourceLeft + 3, loupe->sourceTop + 5);
    // The second spot is 30 columns and 12 rows in, 122 and 50 client pixels from the corner, so a
    // wrong enlargement would show here even if the first spot matched by chance.
    ExpectLoupeShows(*loupe, loupe->sourceLeft + 30, loupe->sourceTop + 12);

    Release(control.control, marker + QPoint(10, 6));
    EXPECT_FALSE(control.control.CurrentLoupe());
}

TEST_F(MarkerLoupeTest, ShiftOverTheImageShowsThePixelsUnderThePointerUntilItLeaves)
{
    MoveTo({390, 290}, Qt::NoButton);
    EXPECT_FALSE(control.control.CurrentLoupe());

    // The same point as before, so the modifier is the only difference.
    MoveTo({390, 290}, Qt::NoButton, Qt::ShiftModifier);
    const std::optional<imageview::LoupeLayout> loupe = control.control.CurrentLoupe();
    ASSERT_TRUE(loupe);
    float x = 0, y = 0;
    control.control.ClientToImage(390, 290, &x, &y);
    // Client x 390 at zoom 2 is image x 194.5. The loupe's source starts half its width to the
    // left of the nearest pixel.
    EXPECT_EQ(loupe->sourceLeft, int(std::lround(x)) - imageview::LoupeSourcePixels / 2);
    ExpectLoupeShows(*loupe, loupe->sourceLeft + 2, loupe->sourceTop + 2);

    // The spot lies near the bottom-right corner: the loupe's right part is off the image.
    const int outsideX = int(loupe->topLeft.x) + imageview::LoupeSide - 6;
    // The image ends at column 199, just a few pixels right of the spot, so the last blocks of the
    // loupe have no image pixel and show the background.
    EXPECT_EQ(FramePixel(control.control, outsideX, int(loupe->topLeft.y) + 8), testsupport::Background);

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&control.control, &release);
    EXPECT_FALSE(control.control.CurrentLoupe());
    // No mouse move comes before this, so the control must remember where the pointer was.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&control.control, &press);
    EXPECT_TRUE(control.control.CurrentLoupe());
    // Shift still counts as held here; leaving the control is enough to hide the loupe.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control.control, &leave);
    EXPECT_FALSE(control.control.CurrentLoupe());
}

TEST_F(MarkerLoupeTest, NudgingMovesOnlyTheSelectedMarkerWithinTheImage)
{
    // A copy and not a reference, since the nudge changes the marker in place.
    const Marker before = control.control.GetMarkers().front();
    // The step is in image pixels and may be a fraction of one; a negative y moves up.
    EXPECT_TRUE(control.control.NudgeSelectedMarker(0.1f, -1.0f));
    EXPECT_FLOAT_EQ(control.control.GetMarkers().front().x, before.x + 0.1f);
    EXPECT_FLOAT_EQ(control.control.GetMarkers().front().y, before.y - 1.0f);
    control.control.SelectMarker(-1);
    // With nothing selected the call reports false and the marker keeps the position from the
    // first nudge.
    EXPECT_FALSE(control.control.NudgeSelectedMarker(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(control.control.GetMarkers().front().x, before.x + 0.1f);
}

} // namespace
