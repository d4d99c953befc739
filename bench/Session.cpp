#include "bench/Session.h"

#include "bench/Photograph.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Constants.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace bench {

namespace {

void WritePane(fw::Archive& archive, const QString& path, const std::vector<cv::Point2f>& points)
{
    archive.WriteString(QFile::encodeName(path).toStdString());
    archive << std::uint32_t(points.size());
    for (const cv::Point2f& point : points)
        archive << point.x << point.y;
}

QString JpegFile(const char* name, const cv::Mat& (*photo)())
{
    const QString path = DataFolder() + QStringLiteral("/") + QString::fromLatin1(name);
    if (!QFileInfo::exists(path))
        cv::imwrite(QFile::encodeName(path).toStdString(), photo(), {cv::IMWRITE_JPEG_QUALITY, 95});
    return path;
}

} // namespace

std::vector<PeepholeStroke> PeepholeStrokes(int count)
{
    std::vector<PeepholeStroke> strokes;
    strokes.reserve(size_t(count));
    // A brush about 50 client pixels wide at the fitted zoom of a 1920 x 1080 control.
    const float width = 50.0f * PhotoHeight / FrameHeight;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const float x = PhotoWidth * (0.2f + 0.6f * t);
        const float y = PhotoHeight * (0.5f + 0.3f * std::sin(40.0f * t));
        const float x2 = x + PhotoWidth * 0.6f / float(count) + 40.0f;
        const float y2 = PhotoHeight * (0.5f + 0.3f * std::sin(40.0f * (t + 1.0f / float(count))));
        strokes.push_back({x, y, x2, y2, width, i % 7 != 6});
    }
    return strokes;
}

void ReplayStrokes(CImageViewCrossfade& control, const std::vector<PeepholeStroke>& strokes)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        fw::Archive archive(buffer, fw::Archive::Mode::Store, QStringLiteral("strokes"));
        StoreStrokeList(archive, strokes);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fw::Archive archive(buffer, fw::Archive::Mode::Load, QStringLiteral("strokes"));
    control.Serialize(archive);
}

QString DataFolder()
{
    const QString folder = qEnvironmentVariable("FOTOWELD_BENCH_DATA", QDir::tempPath() + QStringLiteral("/fotoweld-bench"));
    QDir().mkpath(folder);
    return folder;
}

QString PrimaryJpeg()
{
    return JpegFile("primary.jpg", PrimaryPhoto);
}

QString SecondaryJpeg()
{
    return JpegFile("secondary.jpg", SecondaryPhoto);
}

QString ProjectFile(int strokeCount)
{
    const QString path = DataFolder() + QStringLiteral("/session-%1.fotoweld").arg(strokeCount);
    const QString primary = PrimaryJpeg();
    const QString secondary = SecondaryJpeg();
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    fw::Archive archive(file, fw::Archive::Mode::Store, path);
    WritePane(archive, primary, PrimaryPoints());
    WritePane(archive, secondary, SecondaryPoints());
    StoreStrokeList(archive, PeepholeStrokes(strokeCount));
    return path;
}

Session::Session()
{
    const QRect area(0, 0, FrameWidth, FrameHeight);
    dualMarker->Create(QString(), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST);
    crossfade->Create(QStringLiteral("Crossfade"), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST + 1);
    composite->Create(QStringLiteral("Composite"), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST + 2);
    workflow.pViewCrossfade = crossfade.get();
    workflow.pViewComposite = composite.get();
}

Session::~Session()
{
    composite.reset();
    crossfade.reset();
    dualMarker.reset();
}

void Session::OpenPhotos()
{
    Primary().ShowImage("primary.jpg", PrimaryPhoto());
    Secondary().ShowImage("secondary.jpg", SecondaryPhoto());
    for (const cv::Point2f& point : PrimaryPoints())
        Primary().markerControl.AddMarker(point.x, point.y);
    for (const cv::Point2f& point : SecondaryPoints())
        Secondary().markerControl.AddMarker(point.x, point.y);
}

void Session::ShowMergeResult()
{
    crossfade->crossfadeControl.SetSourceImages(dualMarker->primaryCopy, dualMarker->alignedSecondary,
                                                dualMarker->validityMask);
    crossfade->alignedSecondary = dualMarker->alignedSecondary;
}

void Session::ShowResult()
{
    const cv::Mat peephole = crossfade->crossfadeControl.GetPeephole();
    composite->compositeControl.ComposeResult(dualMarker->primaryCopy, crossfade->alignedSecondary, peephole,
                                              InitialBlurPercent);
}

void Session::RunToMerged()
{
    OpenPhotos();
    dualMarker->Merge();
    ShowMergeResult();
}

void Session::RunToPainted(int strokeCount)
{
    RunToMerged();
    ReplayStrokes(crossfade->crossfadeControl, PeepholeStrokes(strokeCount));
}

void Session::RunToResult(int strokeCount)
{
    RunToPainted(strokeCount);
    ShowResult();
}

} // namespace bench
