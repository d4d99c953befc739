// libFuzzer target: a project file read and exported as --export does. The first byte picks
// the output type and the blur, the rest is the project. The project's image paths may name
// the two small photos made in the working folder ("p.png", "s.png") or anything else on the
// machine; each run must end with a result or one reason, never a crash, a hang or a leak.
// As in an export the window's controls draw nothing, and photos are capped at a small size,
// so that the inputs go by at dozens a second under the sanitizers.

#include "app/BatchExport.h"
#include "app/FotoweldApp.h"
#include "graphics/ImageFile.h"
#include "graphics/ImageMemory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A photo of 512 x 512 pixels passes; the two made here have 64 x 48.
constexpr std::uint64_t FuzzedPixelCap = 512 * 512;

struct Session {
    QTemporaryDir folder;
    std::unique_ptr<CFotoweldApp> application;
};

// Two photos of the same small scene, the second shifted, so a project can merge.
void WritePhotos(const QDir& folder)
{
    cv::Mat primary(48, 64, CV_8UC3);
    for (int y = 0; y < primary.rows; ++y)
        for (int x = 0; x < primary.cols; ++x)
            primary.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 4), uchar(y * 5), uchar((x * y) % 256));
    cv::Mat secondary;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2, 0, 1, 1);
    cv::warpAffine(primary, secondary, shift, primary.size());
    cv::imwrite(QFile::encodeName(folder.filePath("p.png")).toStdString(), primary);
    cv::imwrite(QFile::encodeName(folder.filePath("s.png")).toStdString(), secondary);
}

Session& StartedSession()
{
    static Session* const session = [] {
        static int argc = 1;
        static char name[] = "fotoweld-fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        KeepImageMemoryForReuse();
        CapImagePixels(FuzzedPixelCap);
        new QApplication(argc, argv);
        auto* started = new Session;
        WritePhotos(QDir(started->folder.path()));
        QDir::setCurrent(started->folder.path());
        started->application = std::make_unique<CFotoweldApp>();
        CBatchExport::Export(*started->application, {QStringLiteral("none.fotoweld"), QStringLiteral("none.png")});
        return started;
    }();
    return *session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = StartedSession();
    if (size == 0)
        return 0;
    const char* const outputs[] = {"out.png", "out.bmp", "out.tif", "out.jpg"};
    const QDir folder(session.folder.path());
    const QString project = folder.filePath("input.fotoweld");
    QFile file(project);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    file.close();
    const CBatchExport::Request request{project, folder.filePath(outputs[data[0] % 4]), data[0] / 4 * 100 / 63};
    CBatchExport::ExportFromStarted(*session.application, request);
    return 0;
}
