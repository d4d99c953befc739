/*
 * Drives the commands that find and refine marker pairs through the main frame and reads back the
 * markers, the enabled buttons, the prompt and the messages. The tests open images or set pairs
 * directly, call Idle() so that buttons, prompt and labels catch up, and then compare. Recorded
 * dialog questions show whether a command spoke to the user, and the label checks look at the
 * pixels both panes present.
 */
#include "tests/app/WorkflowFixture.h"

#include "res/Resource.h"
#include "tests/support/LabelPixels.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using PairCommandsTest = WorkflowFixture;

MarkerPairs Pairs(CViewDualMarker& dualMarker)
{
    return dualMarker.GetMarkerPairs();
}

TEST_F(PairCommandsTest, FindPairsAddsSpreadPairsAfterThoseAlreadyPlaced)
{
    EXPECT_FALSE(Enabled(ID_BTN_FIND_PAIRS));
    OpenImages();
    Idle();
    EXPECT_TRUE(Enabled(ID_BTN_FIND_PAIRS));
    EXPECT_FALSE(Enabled(ID_BTN_REFINE_PAIRS));
    AddPairsUpTo(1);
    // A copy taken before the search; the placed pair must still be the first one afterwards, at
    // the very same coordinates.
    const MarkerPairs placed = Pairs(DualMarker());

    ASSERT_TRUE(frame->SendCommand(ID_BTN_FIND_PAIRS));

    const MarkerPairs pairs = Pairs(DualMarker());
    ASSERT_EQ(pairs.primary.size(), pairs.secondary.size());
    // One pair was there already, so the search must have added between 4 and 12.
    EXPECT_GE(pairs.primary.size(), 5u);
    EXPECT_LE(pairs.primary.size(), 13u);
    EXPECT_EQ(pairs.primary[0], placed.primary[0]);
    EXPECT_EQ(pairs.secondary[0], placed.secondary[0]);
    // File dialogs are counted as questions too, so a third entry would mean that the command had
    // shown a message.
    EXPECT_EQ(dialogs->Questions().size(), 2u) << "the two file dialogs, no message";
    EXPECT_TRUE(Enabled(ID_BTN_REFINE_PAIRS));
    EXPECT_TRUE(Enabled(ID_BTN_MERGE));
    EXPECT_EQ(Primary().GetSelectedMarker(), -1);
}

TEST_F(PairCommandsTest, UnrelatedImagesGetNoPairsAndOneMessage)
{
    // Blurred noise has blobs and edges like a photo but shares no content with the primary, so
    // the search has something to look at and nothing to match.
    cv::Mat noise(160, 240, CV_8UC3);
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(), 2.5);
    const QString unrelated = folder.filePath("unrelated.png");
    ASSERT_TRUE(cv::imwrite(unrelated.toStdString(), noise));
    dialogs->AnswerFileDialog(PrimaryPhoto());
    ASSERT_TRUE(frame->SendCommand(ID_BTN_PRIMARY));
    dialogs->AnswerFileDialog(unrelated);
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SECONDARY));
    Idle();

    ASSERT_TRUE(frame->SendCommand(ID_BTN_FIND_PAIRS));

    EXPECT_TRUE(Primary().GetMarkers().empty());
    EXPECT_TRUE(Secondary().GetMarkers().empty());
    // Two file dialogs and then the message, which is therefore the last entry.
    ASSERT_EQ(dialogs->Questions().size(), 3u);
    const QString told = dialogs->Questions().back().text;
    EXPECT_TRUE(told.startsWith("No marker pairs were added: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("by hand")) << told.toStdString();
}

TEST_F(PairCommandsTest, RefinePairsMovesSecondaryMarkersBackAndNamesThoseItCannotMatch)
{
    OpenImages();
    ASSERT_TRUE(frame->SendCommand(ID_BTN_FIND_PAIRS));
    const MarkerPairs found = Pairs(DualMarker());
    ASSERT_GE(found.primary.size(), 4u);
    // The found pairs serve as the truth. Each secondary marker is pushed off by (2, -1.5), which
    // is 2.5 pixels, far more than the 0.3 allowed below for a marker that has come back.
    MarkerPairs displaced = found;
    for (cv::Point2f& point : displaced.secondary)
        point += cv::Point2f(2.0f, -1.5f);
    // A last pair at the primary's corner, whose surroundings leave the image.
    displaced.primary.push_back({1.0f, 1.0f});
    displaced.secondary.push_back({1.0f, 1.0f});
    DualMarker().SetMarkerPairs(displaced);
    Idle();
    ASSERT_TRUE(Enabled(ID_BTN_REFINE_PAIRS));

    ASSERT_TRUE(frame->SendCommand(ID_BTN_REFINE_PAIRS));

    const MarkerPairs refined = Pairs(DualMarker());
    // Refining must neither drop nor add pairs, or the comparisons by index below would match up
    // the wrong ones.
    ASSERT_EQ(refined.secondary.size(), displaced.secondary.size());
    // A found pair near the rim may have its search area cut off by the 2 pixels; every
    // other one is back, and the corner pair stays and is named.
    size_t back = 0;
    // Runs over the found pairs only, so the corner pair is left to its own check. A marker has
    // just two permitted outcomes: back within 0.3 pixels, or exactly where it was displaced to.
    // Anything between would be a wrong match.
    for (size_t i = 0; i < found.secondary.size(); ++i) {
        if (cv::norm(refined.secondary[i] - found.secondary[i]) < 0.3)
            ++back;
        else
            EXPECT_EQ(refined.secondary[i], displaced.secondary[i]) << "pair " << i + 1;
    }
    // Up to two pairs may stay behind: of eight found pairs, at least six must return.
    EXPECT_GE(back + 2, found.secondary.size());
    EXPECT_EQ(refined.secondary.back(), displaced.secondary.back());
    // Only the secondary side moves; the primary markers are the reference and keep their exact
    // coordinates.
    EXPECT_EQ(refined.primary, displaced.primary);
    const QString told = dialogs->Questions().back().text;
    EXPECT_TRUE(told.startsWith("Pair")) << told.toStdString();
    // Pairs are numbered from 1 in messages, so the last pair's number equals the count: with
    // eight found pairs, the corner pair is pair 9.
    EXPECT_TRUE(told.contains(QStringLiteral("%1 could not be matched").arg(displaced.primary.size())))
        << told.toStdString();
}

QString PromptText(CMainFrame& frame)
{
    return frame.GetHelpPromptBar().GetText();
}

// Whether both panes show `text` beside marker `index`.
testing::AssertionResult BothShowLabel(CViewDualMarker& dualMarker, int index, const std::string& text)
{
    // The marker is stored in image pixels, while the label is looked for in the frame the pane
    // presents, so its position goes through that pane's own view transform. The first pane that
    // fails ends the check and adds its side to the failure text.
    for (CImageViewMarker* control : {&dualMarker.leftPane->markerControl, &dualMarker.rightPane->markerControl}) {
        const Marker& marker = control->GetMarkers().at(size_t(index));
        const imageview::ClientPoint centre = control->GetViewTransform().ImageToClient(marker.x, marker.y);
        testing::AssertionResult shown =
            testsupport::ShowsLabel(control->PresentedFrame(), QPointF(centre.x, centre.y), text);
        if (!shown)
            return shown << (control == &dualMarker.leftPane->markerControl ? " (left)" : " (right)");
    }
    return testing::AssertionSuccess();
}

// Each label checks its pair against the fit of the others. With 4 pairs that fit is exact,
// so no pair can be checked; among six, a pair 2 pixels off shows those 2 pixels and is named.
// The prompt says what the dash and the cross mean.
TEST_F(PairCommandsTest, LabelsAndPromptShowHowWellTheOtherPairsBearOutEachPair)
{
    OpenImages();
    MarkerPairs pairs;
    // The corners of a rectangle, the same in both images, so the pairs agree perfectly and any
    // error shown later comes from a pair moved on purpose.
    pairs.primary = {{40, 30}, {200, 30}, {200, 130}, {40, 130}};
    pairs.secondary = pairs.primary;
    DualMarker().SetMarkerPairs(pairs);
    Idle();

    EXPECT_EQ(Prompt(), int(IDS_PROMPT_MERGE));
    EXPECT_TRUE(PromptText(*frame).endsWith(
        QStringLiteral("   With 4 pairs none can be checked (\u2013): add more, spread over the photo.")))
        << PromptText(*frame).toStdString();
    // The negative error stands for a pair without a checkable error, and the expected text is
    // built by the same function for each of the four.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(BothShowLabel(DualMarker(), i, imageview::PairLabelText(i, -1.0f)));

    // The fifth pair fits exactly. The sixth is off by (1.2, -1.6), whose length is the root of
    // 1.44 + 2.56, so 2.0. The five others agree exactly, so the whole 2.0 falls to pair 6, which
    // has index 5.
    pairs.primary.insert(pairs.primary.end(), {{120, 30}, {120, 80}});
    pairs.secondary.insert(pairs.secondary.end(), {{120, 30}, cv::Point2f(120, 80) + cv::Point2f(1.2f, -1.6f)});
    DualMarker().SetMarkerPairs(pairs);
    Idle();

    EXPECT_TRUE(BothShowLabel(DualMarker(), 5, "6: 2.0"));
    // The expected misalignment is read from the computed errors, so this checks that the prompt
    // shows the value with one decimal and not how large it is.
    const std::optional<PairErrors>& errors = DualMarker().CurrentPairErrors();
    ASSERT_TRUE(errors);
    EXPECT_TRUE(PromptText(*frame).endsWith(QStringLiteral("   Expected misalignment: %1 px, worst pair: 6.")
                                                .arg(double(errors->expectedMisalignment), 0, 'f', 1)))
        << PromptText(*frame).toStdString();

    // A pair 30 pixels off among ten is left out, crossed, and the prompt says what that means.
    pairs.primary.insert(pairs.primary.end(), {{70, 60}, {160, 105}, {80, 105}, {160, 60}});
    // The last secondary marker is at (178, 84) instead of (160, 60): off by (18, 24), which is 30
    // pixels. It is the tenth pair, hence the last entry of the kept flags.
    pairs.secondary.insert(pairs.secondary.end(), {{70, 60}, {160, 105}, {80, 105}, {178, 84}});
    DualMarker().SetMarkerPairs(pairs);
    Idle();
    ASSERT_TRUE(DualMarker().CurrentPairErrors());
    EXPECT_FALSE(DualMarker().CurrentPairErrors()->kept.back());
    EXPECT_TRUE(PromptText(*frame).endsWith(QStringLiteral("   Crossed pairs do not fit the others and are left out.")))
        << PromptText(*frame).toStdString();
}

} // namespace
