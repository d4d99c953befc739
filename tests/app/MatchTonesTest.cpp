// Match tones, from the window and from --export: a secondary taken darker and with another
// white balance shows in the peephole with the primary's tones, only when asked for.

#include "tests/app/AppFixture.h"
#include "tests/app/ResultSaving.h"

#include "app/BatchExport.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"

#include <QCheckBox>
#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace apptest {
namespace {

// Per channel (blue, green, red): the secondary's exposure and white balance.
const cv::Vec3f SecondaryGain(0.6f, 0.7f, 0.8f);

// Bright and structured, so the darker secondary differs by 30 levels or more.
cv::Mat BrightPrimary()
{
    cv::Mat image(AppFixture::ImageHeight, AppFixture::ImageWidth, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(150 + (x * 3 + y) % 90), uchar(160 + (x + y * 2) % 80), uchar(170 + (x * y) % 70));
    }
    return image;
}

cv::Mat DarkerTintedSecondary(const cv::Mat& primary)
{
    cv::Mat secondary;
    cv::multiply(primary, cv::Scalar(SecondaryGain[0], SecondaryGain[1], SecondaryGain[2]), secondary);
    // A passer-by outside the peephole, who must not pull the fit.
    secondary(cv::Rect(0, 0, 30, 16)).setTo(cv::Scalar(20, 240, 30));
    return secondary;
}

cv::Mat Read(const QString& path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
}

class MatchTonesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(cv::imwrite(PrimaryImage(), primary));
        ASSERT_TRUE(cv::imwrite(SecondaryImage(), secondary));
        projectPath = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)));
    }
    // The result of the project with the peephole's edge left hard.
    cv::Mat Exported(const QString& name, bool matchTones)
    {
        application = std::make_unique<CFotoweldApp>();
        CBatchExport::Request request{projectPath, folder.filePath(name), 0};
        request.matchTones = matchTones;
        EXPECT_EQ(CBatchExport::Export(*application, request), std::nullopt);
        return Read(request.output);
    }

    cv::Mat Peephole() const { return CrossfadeControl().GetPeephole(); }

    // Largest difference of a channel's mean inside the peephole between `result` and the primary.
    double PeepholeMeanDifference(const cv::Mat& result) const
    {
        const cv::Scalar difference = cv::mean(result, Peephole()) - cv::mean(primary, Peephole());
        return std::max({std::abs(difference[0]), std::abs(difference[1]), std::abs(difference[2])});
    }

    // Smallest difference of a channel's mean inside the peephole.
    double SmallestPeepholeMeanDifference(const cv::Mat& result) const
    {
        const cv::Scalar difference = cv::mean(result, Peephole()) - cv::mean(primary, Peephole());
        return std::min({std::abs(difference[0]), std::abs(difference[1]), std::abs(difference[2])});
    }

    const cv::Mat primary = BrightPrimary();
    const cv::Mat secondary = DarkerTintedSecondary(primary);
    QString projectPath;
};

TEST_F(MatchTonesTest, ExportMatchesOnlyWhenAskedAndOtherwiseWritesTheSecondaryAsItIs)
{
    const cv::Mat plain = Exported("plain.png", false);
    ASSERT_GT(cv::countNonZero(Peephole()), 200);
    EXPECT_GE(SmallestPeepholeMeanDifference(plain), 30.0);
    cv::Mat plainInside;
    cv::Mat secondaryInside;
    plain.copyTo(plainInside, Peephole());
    secondary.copyTo(secondaryInside, Peephole());
    EXPECT_EQ(cv::norm(plainInside, secondaryInside, cv::NORM_INF), 0.0) << "off: exactly the old pixels";

    const cv::Mat matched = Exported("matched.png", true);
    EXPECT_LE(PeepholeMeanDifference(matched), 8.0);
}

TEST_F(MatchTonesTest, CheckBoxChangesPreviewAndResultAndIsKeptInTheProject)
{
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = Frame();
    EXPECT_TRUE(Enabled(ID_BTN_MATCH_TONES));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_MATCH_TONES).GetCheck(), 0) << "off in a project from before the option";
    const QImage before = CrossfadeControl().PresentedFrame();

    ASSERT_TRUE(frame.SendCommand(ID_BTN_MATCH_TONES));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_MATCH_TONES).GetCheck(), 1);
    EXPECT_NE(CrossfadeControl().PresentedFrame(), before) << "the preview shows the fitted secondary";
    EXPECT_TRUE(CrossfadeControl().HasStrokes()) << "the peephole stays";
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(frame.SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(frame.QueryCommandState(ID_BTN_MATCH_TONES).GetCheck(), 0) << "one step of the history";
    ASSERT_TRUE(frame.SendCommand(ID_EDIT_REDO));

    ASSERT_TRUE(frame.SendCommand(ID_BTN_COMPOSITE));
    frame.GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BLUR)->SetPos(0);
    ASSERT_TRUE(frame.SendCommand(ID_SLD_BLUR));
    // Turned off and on again where the result shows: the result follows each time.
    ASSERT_TRUE(frame.SendCommand(ID_BTN_MATCH_TONES));
    const cv::Mat unmatched = application->pViewComposite->compositeControl.GetResultImage().clone();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_MATCH_TONES));
    EXPECT_GT(cv::norm(application->pViewComposite->compositeControl.GetResultImage(), unmatched, cv::NORM_L1), 0.0);
    const QString output = folder.filePath("window.png");
    ASSERT_TRUE(SaveResultThroughWindow(frame, *dialogs, output));
    EXPECT_LE(PeepholeMeanDifference(Read(output)), 8.0);
    SaveAs("matched.fotoweld");

    application = std::make_unique<CFotoweldApp>();
    Start();
    ASSERT_NE(application->OpenDocumentFile(folder.filePath("matched.fotoweld")), nullptr);
    EXPECT_EQ(Frame().QueryCommandState(ID_BTN_MATCH_TONES).GetCheck(), 1);
    // What the window shows before any event has refreshed the ribbon.
    const auto* box = Frame().GetRibbonBar().FindByID<QCheckBox>(ID_BTN_MATCH_TONES);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
}

// Show result lets the crossfade's toned preview go while the result is shown; back on the
// crossfade step, the preview is toned as before.
TEST_F(MatchTonesTest, PreviewIsTonedAgainBackFromTheResult)
{
    Start();
    ASSERT_NE(application->OpenDocumentFile(projectPath), nullptr);
    CMainFrame& frame = Frame();
    ASSERT_TRUE(frame.SendCommand(ID_BTN_MATCH_TONES));
    const QImage toned = CrossfadeControl().PresentedFrame();

    ASSERT_TRUE(frame.SendCommand(ID_BTN_COMPOSITE));
    ASSERT_TRUE(frame.SendCommand(ID_BTN_BACK_COMPOSITE));
    EXPECT_EQ(CrossfadeControl().PresentedFrame(), toned);
}

TEST(BatchExportMatchTonesArguments, FollowsProjectAndOutputInAnyOrderWithBlur)
{
    const auto parse = [](const QStringList& arguments) { return CBatchExport::Parse(arguments); };
    const std::optional<CBatchExport::Request> both =
        parse({"--export", "p.fotoweld", "out.png", "--match-tones", "--blur", "20"});
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->matchTones);
    EXPECT_EQ(both->blurPercent, 20);
    const std::optional<CBatchExport::Request> blurFirst =
        parse({"--export", "p.fotoweld", "out.png", "--blur", "20", "--match-tones"});
    ASSERT_TRUE(blurFirst);
    EXPECT_TRUE(blurFirst->matchTones);
    const std::optional<CBatchExport::Request> without = parse({"--export", "p.fotoweld", "out.png"});
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->matchTones);
    EXPECT_FALSE(parse({"--export", "p.fotoweld", "out.png", "--match-tones", "--match-tones"}));
    EXPECT_FALSE(parse({"--export", "p.fotoweld", "--match-tones", "out.png"}));
}

} // namespace
} // namespace apptest
