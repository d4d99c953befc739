/*
 * Generates the photos and project files the benchmarks read, and drives a set of views through
 * the steps from opened photos to a composed result. Photo files are made once and reused by later
 * runs, while project files are rewritten at each request from the same points and strokes. The
 * run methods of a session build on each other: photos and markers first, then the merge, then the
 * strokes, then the result. Painting in memory and writing a project share one stroke generator,
 * so both carry the same peephole for the same count and size.
 */
#include "bench/Session.h"

#include "bench/Photograph.h"
#include "bench/PhotoFiles.h"
#include "compose/BlurSize.h"
#include "document/ResultOptionsSection.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Constants.h"
#include "tests/support/CameraMetadata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <cmath>
#include <cstdint>
#include <string>

namespace bench {

namespace {

// One pane's record is the encoded path, a 32-bit point count, then x and y of each point. Both
// panes list their points in the same order, as a marker pair is known only by its position in the
// two lists.
void WritePane(fw::Archive& archive, const QString& path, const std::vector<cv::Point2f>& points)
{
    archive.WriteString(QFile::encodeName(path).toStdString());
    archive << std::uint32_t(points.size());
    for (const cv::Point2f& point : points)
        archive << point.x << point.y;
}

// The files of photos of `size`: "primary.jpg" for the usual size, "primary-12000x8400.jpg" for another.
QString DataFile(const char* stem, cv::Size size, const char* extension)
{
    const QString suffix = size == PhotoSize ? QString() : QStringLiteral("-%1x%2").arg(size.width).arg(size.height);
    return DataFolder() + QStringLiteral("/%1%2.%3").arg(QLatin1String(stem), suffix, QLatin1String(extension));
}

void WritePhotoFile(const QString& path, const cv::Mat& photo)
{
    WritePhoto(QFile::encodeName(path).toStdString(), photo);
}

// The photos' files: JPEG (quality 95) at 8 bits, TIFF at 16, as a raw developer exports them.
const char* PhotoExtension(int depth)
{
    // Depths other than CV_16U get the JPEG extension.
    return depth == CV_16U ? "tif" : "jpg";
}

// Both photos of `size` and `depth` as files, unless they are there already.
void WritePhotos(cv::Size size, int depth)
{
    const QString primary = DataFile("primary", size, PhotoExtension(depth));
    const QString secondary = DataFile("secondary", size, PhotoExtension(depth));
    // Only the names are checked, so a change to how the photos are generated takes effect once
    // the folder is emptied. If either file is missing both are written again, as the secondary is
    // derived from the primary.
    if (QFileInfo::exists(primary) && QFileInfo::exists(secondary))
        return;
    // The usual 8-bit photos come from the copies kept for the process; other sizes and depths are
    // made here and released on return.
    if (size == PhotoSize && depth == CV_8U) {
        WritePhotoFile(primary, PrimaryPhoto());
        WritePhotoFile(secondary, SecondaryPhoto());
        return;
    }
    const cv::Mat photo = MakePrimaryPhoto(size, depth);
    WritePhotoFile(primary, photo);
    WritePhotoFile(secondary, MakeSecondaryPhoto(photo));
}

} // namespace

// Strokes follow a sine curve from 0.2 to 0.8 of the width, between 0.2 and 0.8 of the height.
// Each ends at the curve's height for the next stroke and runs 40 pixels past that stroke's start:
// with 1000 strokes on 6000 pixels, 3.6 + 40 = 43.6 pixels across. The brush is 50 * 4000 / 1080,
// about 185 photo pixels. Indices 6, 13, 20 and so on erase. A count of 0 gives an empty list.
std::vector<PeepholeStroke> PeepholeStrokes(int count, cv::Size size)
{
    std::vector<PeepholeStroke> strokes;
    strokes.reserve(size_t(count));
    const float photoWidth = float(size.width), photoHeight = float(size.height);
    // A brush about 50 client pixels wide at the fitted zoom of a 1920 x 1080 control.
    const float width = 50.0f * photoHeight / FrameHeight;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const float x = photoWidth * (0.2f + 0.6f * t);
        const float y = photoHeight * (0.5f + 0.3f * std::sin(40.0f * t));
        const float x2 = x + photoWidth * 0.6f / float(count) + 40.0f;
        const float y2 = photoHeight * (0.5f + 0.3f * std::sin(40.0f * (t + 1.0f / float(count))));
        strokes.push_back({x, y, x2, y2, width, i % 7 != 6});
    }
    return strokes;
}

void ReplayStrokes(CImageViewCrossfade& control, const std::vector<PeepholeStroke>& strokes)
{
    QByteArray bytes;
    {
        // This scope ends the storing archive, then its buffer, before the bytes are read back.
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
    // The environment variable replaces the default folder under the system's temporary path.
    const QString folder = qEnvironmentVariable("FOTOWELD_BENCH_DATA", QDir::tempPath() + QStringLiteral("/fotoweld-bench"));
    QDir().mkpath(folder);
    return folder;
}

QString PrimaryJpeg()
{
    // Writes the secondary too, so the two path functions can be called in either order.
    WritePhotos(PhotoSize, CV_8U);
    return DataFile("primary", PhotoSize, "jpg");
}

QString SecondaryJpeg()
{
    WritePhotos(PhotoSize, CV_8U);
    return DataFile("secondary", PhotoSize, "jpg");
}

namespace {

// A project named by `stem` on the photos `primary` and `secondary` of `size`, with the result
// options of `recipe`.
QString WriteProject(const QString& stem, const QString& primary, const QString& secondary, int strokeCount, cv::Size size,
                     ProjectRecipe recipe)
{
    const QString path = DataFile(stem.toLatin1().constData(), size, "fotoweld");
    QFile file(path);
    // Truncating drops the previous content, so a shorter project leaves no old bytes at its end.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    fw::Archive archive(file, fw::Archive::Mode::Store, path);
    // The order is the file's format: primary pane, secondary pane, strokes, then the options if
    // there are any.
    WritePane(archive, primary, PrimaryPoints(size));
    WritePane(archive, secondary, SecondaryPoints(size));
    StoreStrokeList(archive, PeepholeStrokes(strokeCount, size));
    // A classic project ends right after its strokes; the options follow as plain bytes with no
    // length written here.
    if (recipe == ProjectRecipe::NewProject) {
        for (const char byte : project::EncodeResultOptions({compose::NewProjectRecipe(), cv::Mat()}))
            archive << std::uint8_t(byte);
    }
    return path;
}

// A copy of the photo file `stem` of `depth` carrying camera metadata, unless it is there already.
QString PhotoWithMetadata(const char* stem, int depth)
{
    const QString path = DataFile(QStringLiteral("%1-exif").arg(QLatin1String(stem)).toLatin1().constData(), PhotoSize,
                                  PhotoExtension(depth));
    if (QFileInfo::exists(path))
        return path;
    // The copy gets its final name only once the metadata is in, so an interrupted run leaves no
    // half-made file that the check above would accept. QFile::copy does not overwrite, hence the
    // removal first. The plain photo must already exist.
    const QString copy = path + QStringLiteral(".part");
    QFile::remove(copy);
    QFile::copy(DataFile(stem, PhotoSize, PhotoExtension(depth)), copy);
    testsupport::WriteCameraMetadata(QFile::encodeName(copy).toStdString(), testsupport::TestCameraMetadata(1));
    QFile::rename(copy, path);
    return path;
}

} // namespace

QString ProjectFile(int strokeCount, cv::Size size, int depth, ProjectRecipe recipe)
{
    WritePhotos(size, depth);
    // Count, depth and recipe all go into the name, as in "session-1000-16bit-new", so projects of
    // different kinds don't overwrite each other.
    const QString stem = QString::fromLatin1(depth == CV_16U ? "session-%1-16bit" : "session-%1").arg(strokeCount)
        + QLatin1String(recipe == ProjectRecipe::NewProject ? "-new" : "");
    return WriteProject(stem, DataFile("primary", size, PhotoExtension(depth)),
                        DataFile("secondary", size, PhotoExtension(depth)), strokeCount, size, recipe);
}

QString ProjectFileWithMetadata(int strokeCount, int depth)
{
    WritePhotos(PhotoSize, depth);
    const QString stem =
        QString::fromLatin1(depth == CV_16U ? "session-%1-16bit-exif" : "session-%1-exif").arg(strokeCount);
    return WriteProject(stem, PhotoWithMetadata("primary", depth), PhotoWithMetadata("secondary", depth), strokeCount,
                        PhotoSize, ProjectRecipe::Classic);
}

Session::Session()
{
    const QRect area(0, 0, FrameWidth, FrameHeight);
    dualMarker->Create(QString(), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST);
    crossfade->Create(QStringLiteral("Crossfade"), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST + 1);
    composite->Create(QStringLiteral("Composite"), WS_VISIBLE, area, nullptr, AFX_IDW_PANE_FIRST + 2);
    // The workflow gets plain pointers; the session keeps ownership of the views.
    workflow.pViewCrossfade = crossfade.get();
    workflow.pViewComposite = composite.get();
}

// Views go in reverse order of creation. The workflow, declared first, is destroyed after them, so
// its view pointers must not be followed from here on.
Session::~Session()
{
    composite.reset();
    crossfade.reset();
    dualMarker.reset();
}

void Session::OpenPhotos()
{
    // The names are only passed along; the pixels come from the photos held in memory, so no file
    // is read.
    Primary().ShowImage("primary.jpg", HeldPrimaryPhoto());
    Secondary().ShowImage("secondary.jpg", HeldSecondaryPhoto());
    for (const cv::Point2f& point : PrimaryPoints())
        Primary().markerControl.AddMarker(point.x, point.y);
    for (const cv::Point2f& point : SecondaryPoints())
        Secondary().markerControl.AddMarker(point.x, point.y);
}

void Session::ShowResult()
{
    workflow.ComposeResult();
}

void Session::RunToMerged()
{
    OpenPhotos();
    workflow.MergeIntoCrossfade();
}

void Session::RunToPainted(int strokeCount)
{
    RunToMerged();
    // The default stroke size matches the 24-megapixel photos that OpenPhotos shows.
    ReplayStrokes(crossfade->crossfadeControl, PeepholeStrokes(strokeCount));
}

void Session::RunToResult(int strokeCount)
{
    RunToPainted(strokeCount);
    ShowResult();
}

} // namespace bench
