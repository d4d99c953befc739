/*
 * Checks the export of a difference mask, in this process and through the executable, on projects
 * made in the fixture's folder. WriteDifferences returns no value on success and the reason as a
 * string on failure. It leaves the merge in the views of the application it was given, and the
 * first test relies on that to work out the regions it expects. The last test sees only exit
 * codes, standard error and files.
 */
#include "app/BatchDifferences.h"

#include "compose/Differences.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <opencv2/imgcodecs.hpp>

namespace apptest {
namespace {

using BatchDifferencesTest = AppFixture;

TEST_F(BatchDifferencesTest, WritesTheRegionsOfTheMergeWhiteOnBlackAtThePrimarysSize)
{
    const QString project = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, false)));
    const QString mask = folder.filePath("mask.png");
    ASSERT_EQ(CBatchDifferences::WriteDifferences(*application, {project, mask}), std::nullopt);

    const cv::Mat written = cv::imread(mask.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written.type(), CV_8UC3);
    ASSERT_EQ(written.size(), cv::Size(ImageWidth, ImageHeight));
    const CViewDualMarker& merge = DualMarker();
    // The expected regions come from the merge still held by the same application, so
    // `application` must not be replaced between the call and this line.
    const cv::Mat regions = compose::FindDifferences(merge.primaryCopy, merge.alignedSecondary, merge.validityMask);
    cv::Mat channels[3];
    cv::split(written, channels);
    // `channel != regions` is 255 where the two differ, so a count of 0 in each channel means a
    // colourless picture equal to the regions.
    for (const cv::Mat& channel : channels)
        EXPECT_EQ(cv::countNonZero(channel != regions), 0);
}

// The mask is made of the photos: written over one of them it would destroy its source.
TEST_F(BatchDifferencesTest, RefusesToWriteTheMaskOverOneOfThePhotos)
{
    const QString project = WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, false)));
    const QString photo = QString::fromStdString(SecondaryImage());
    const QByteArray before = ReadFile(photo);
    const std::optional<QString> failure = CBatchDifferences::WriteDifferences(*application, {project, photo});
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("(is one of the photos being read)")) << failure->toStdString();
    EXPECT_EQ(ReadFile(photo), before);
}

TEST_F(BatchDifferencesTest, AProjectThatCannotMergeExitsOneWithOneLine)
{
    // Three pairs are one too few: the same project with four merges in the first test.
    const QString project = WriteFile("three.fotoweld", ProjectBytes(ImageProject(3, false)));
    QProcess process;
    process.setProcessEnvironment(WindowlessEnvironment());
    process.start(FOTOWELD_EXECUTABLE, {"--differences", project, folder.filePath("no.png")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    EXPECT_EQ(errors.count('\n'), 0) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("fotoweld: no merge possible")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("no.png")));

    process.start(FOTOWELD_EXECUTABLE, {"--differences", project});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2); // not a request: the usage
}

} // namespace
} // namespace apptest
