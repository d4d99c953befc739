/*
 * Gives each application test surroundings of its own: a temporary folder, separate settings and
 * state, scripted dialogs and two generated pictures. SetUp prepares these and constructs the
 * application, but a test calls Start itself, so it can write files first or run without a window.
 * Project files are assembled byte by byte: ImageProject describes one, ProjectBytes serialises it
 * and WriteFile puts it in the folder. The remaining helpers query the running program, wait for
 * it or launch it as a separate process.
 */
#include "tests/app/AppFixture.h"

#include "res/Resource.h"
#include "tests/support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstring>

namespace apptest {

namespace {

// The type of the argument decides how many bytes are written, so callers cast to the width the
// format wants. A std::uint32_t of 6 becomes 06 00 00 00. T must be trivially copyable.
template <typename T>
void AppendRaw(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T)); // the machine is little-endian, as the file is
    bytes.append(raw, sizeof(T));
}

void AppendMarkers(QByteArray& bytes, const std::vector<Point>& markers)
{
    AppendUint32(bytes, std::uint32_t(markers.size()));
    for (const Point& marker : markers) {
        AppendRaw(bytes, marker.x);
        AppendRaw(bytes, marker.y);
    }
}

// A pattern with structure everywhere, so a wrong warp or mask shows in the pixels.
cv::Mat TestImage(bool inverted)
{
    cv::Mat image(AppFixture::ImageHeight, AppFixture::ImageWidth, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            // At x = 84, y = 10 this gives 168, 30 and 840 % 256 = 72; the inverted picture has
            // 87, 225 and 183 there.
            const cv::Vec3b colour(uchar(x * 2), uchar(y * 3), uchar((x * y) % 256));
            image.at<cv::Vec3b>(y, x) = inverted ? cv::Vec3b(255 - colour[0], 255 - colour[1], 255 - colour[2]) : colour;
        }
    }
    return image;
}

} // namespace

void AppendUint32(QByteArray& bytes, std::uint32_t value)
{
    AppendRaw(bytes, value);
}

void AppendString(QByteArray& bytes, const std::string& text)
{
    // A length of 255 already takes the long form, because the byte 0xFF announces a 16-bit
    // length: 254 is written as FE, 255 as FF FF 00. Texts must fit in 65535 bytes.
    if (text.size() < 0xFF) {
        AppendRaw(bytes, std::uint8_t(text.size()));
    } else {
        AppendRaw(bytes, std::uint8_t(0xFF));
        AppendRaw(bytes, std::uint16_t(text.size()));
    }
    bytes.append(text.data(), qsizetype(text.size()));
}

// The order of the calls is the file layout: each path is followed by its markers, then come the
// strokes. Lists carry their count in front, so an empty one is just four zero bytes.
QByteArray ProjectBytes(const Project& project)
{
    QByteArray bytes;
    AppendString(bytes, project.primaryPath);
    AppendMarkers(bytes, project.primaryMarkers);
    AppendString(bytes, project.secondaryPath);
    AppendMarkers(bytes, project.secondaryMarkers);
    AppendUint32(bytes, std::uint32_t(project.strokes.size()));
    for (const PeepholeStroke& stroke : project.strokes) {
        // Five floats and one flag byte make 21 bytes a stroke, with no padding, because the
        // fields are written one by one.
        for (float field : {stroke.x1, stroke.y1, stroke.x2, stroke.y2, stroke.width})
            AppendRaw(bytes, field);
        AppendRaw(bytes, std::uint8_t(stroke.paint ? 1 : 0));
    }
    return bytes;
}

// Takes 0 to 6. The first four points lie near the corners, enough for a homography; a smaller
// count is a prefix of a larger one.
std::vector<Point> MarkerPairs(int count)
{
    const std::vector<Point> spread{{10, 8}, {84, 10}, {86, 54}, {12, 52}, {48, 30}, {30, 44}};
    return {spread.begin(), spread.begin() + count};
}

// The second stroke has paint off and lies on the right end of the first, so both the flag and the
// order of strokes matter.
std::vector<PeepholeStroke> TwoStrokes()
{
    return {{20, 32, 70, 32, 20, true}, {68, 32, 70, 32, 4, false}};
}

void AppFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    stateHome = folder.filePath(QStringLiteral("state"));
    previousStateHome = qgetenv("XDG_STATE_HOME");
    // Set before the application is constructed, and inherited by programs that a test launches.
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
    // Settings of their own: tests run side by side, and one that ends writes what it changed
    // (Match tones, recent files) into the file another is about to read.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("config")));
    auto provider = std::make_unique<fw::ScriptedDialogProvider>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    dialogs = provider.get();
    previousProvider = fw::DialogProvider::Install(std::move(provider));
    application = std::make_unique<CFotoweldApp>();
    ASSERT_TRUE(cv::imwrite(PrimaryImage(), TestImage(false)));
    ASSERT_TRUE(cv::imwrite(SecondaryImage(), TestImage(true)));
}

void AppFixture::TearDown()
{
    // The application goes first, while the scripted dialogs and the private state folder are
    // still in place for whatever it does on closing.
    application.reset();
    fw::DialogProvider::Install(std::move(previousProvider));
    qputenv("XDG_STATE_HOME", previousStateHome);
}

QString AppFixture::RecoveryFolder() const
{
    return stateHome + QStringLiteral("/fotoweld");
}

QStringList AppFixture::RecoveryFiles(const QString& pattern) const
{
    // Sorted by name, so the order is predictable; a folder that does not exist gives an empty
    // list.
    return QDir(RecoveryFolder()).entryList({pattern}, QDir::Files, QDir::Name);
}

bool AppFixture::RunProgramThroughTheShell(QProcess& process, const QString& arguments) const
{
    // After -c and its script, the shell takes the executable as $0 and the folder as $1, so
    // arguments may use "$1" and redirections. With exec the program replaces the shell, and the
    // exit code is its own.
    process.start("/bin/sh", {"-c", "exec \"$0\" " + arguments, FOTOWELD_EXECUTABLE, folder.path()});
    // True means only that the process ended within 60 seconds; its exit code is left to the
    // caller.
    return process.waitForFinished(60000);
}

bool AppFixture::WaitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        // Events must be handled here, or work that depends on the event loop would never progress
        // while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

void AppFixture::Start(const QStringList& arguments)
{
    application->SetCommandLine(arguments);
    ASSERT_TRUE(application->InitInstance());
}

bool AppFixture::Enabled(UINT id) const
{
    return Frame().QueryCommandState(id).IsEnabled();
}

int AppFixture::Prompt() const
{
    // Refreshed first, so the answer reflects the current state and not the last update.
    Frame().UpdateHelpPrompt();
    return Frame().GetHelpPrompt();
}

std::string AppFixture::PrimaryImage() const
{
    return QFile::encodeName(folder.filePath(QStringLiteral("primary.png"))).toStdString();
}

std::string AppFixture::SecondaryImage() const
{
    return QFile::encodeName(folder.filePath(QStringLiteral("secondary.png"))).toStdString();
}

// Both photos get the same markers, so the alignment from the pairs is the identity.
Project AppFixture::ImageProject(int pairs, bool withStrokes) const
{
    return {PrimaryImage(), SecondaryImage(), MarkerPairs(pairs), MarkerPairs(pairs),
        withStrokes ? TwoStrokes() : std::vector<PeepholeStroke>{}};
}

QString AppFixture::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = folder.filePath(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes)) << path.toStdString();
    return path;
}

QByteArray AppFixture::ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray AppFixture::SaveAs(const QString& name)
{
    const QString path = folder.filePath(name);
    // Saves directly to the path, without going through a file dialog.
    EXPECT_TRUE(Document().OnSaveDocument(path));
    return ReadFile(path);
}

QStringList AppFixture::Messages() const
{
    QStringList texts;
    // Questions of other kinds are skipped. The list covers the whole test so far, so counts
    // include earlier messages.
    for (const fw::ScriptedDialogProvider::Question& question : dialogs->Questions()) {
        if (question.kind == fw::ScriptedDialogProvider::Question::Kind::MessageBox)
            texts << question.text;
    }
    return texts;
}

QProcessEnvironment AppFixture::WindowlessEnvironment()
{
    // A copy for child processes; the test's own environment stays as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    return environment;
}

} // namespace apptest
