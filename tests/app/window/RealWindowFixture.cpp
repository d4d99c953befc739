/*
 * Gives window tests a real pointer, keyboard and screen. Input is sent by the xdotool program to
 * the X server and comes back to the application as ordinary events, so each helper that sends
 * some then runs the event loop for a while to let it arrive. Idle cost is measured as processor
 * time, and pictures are read from the screen itself.
 */
#include "tests/app/window/RealWindowFixture.h"

#include "res/Resource.h"

#include "tests/support/XvfbServer.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <ctime>

namespace apptest {

namespace {

constexpr int SettleMs = 600;
constexpr int IdleSpanMs = 2000;

double OwnCpuSeconds()
{
    // This clock counts the processor time of all threads of the process, so time spent sleeping
    // adds nothing.
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

double ServerCpuSeconds()
{
    const XvfbServer* server = XvfbServer::Current();
    return server ? ProcessCpuSeconds(server->Pid()) : 0.0;
}

void Xdotool(const QStringList& arguments)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

} // namespace

void RealWindowFixture::ShowAt(QSize size)
{
    Frame().showNormal();
    Frame().setGeometry(QRect(QPoint(0, 0), size));
    // The X server exposes a window some time after it is shown, so this polls in steps of 50 ms
    // for up to five seconds.
    for (int waited = 0; waited < 5000 && !(Frame().windowHandle() && Frame().windowHandle()->isExposed()); waited += 50)
        RunEventsFor(50);
    ASSERT_TRUE(Frame().windowHandle() && Frame().windowHandle()->isExposed());
    RunEventsFor(SettleMs);
    ASSERT_EQ(Frame().size(), size);
}

void RealWindowFixture::RunEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

RealWindowFixture::IdleCost RealWindowFixture::MeasureIdle()
{
    // Lets work left over from earlier actions finish first, so it is not counted as idle cost.
    RunEventsFor(SettleMs);
    const double application = OwnCpuSeconds();
    const double server = ServerCpuSeconds();
    RunEventsFor(IdleSpanMs);
    return {OwnCpuSeconds() - application, ServerCpuSeconds() - server};
}

void RealWindowFixture::OpenInWindow(const QString& name, const Project& project)
{
    const QString path = WriteFile(name, ProjectBytes(project));
    Start();
    ShowAt({1000, 700});
    dialogs->AnswerFileDialog(path);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    RunEventsFor(200);
}

void RealWindowFixture::MovePointerTo(QPoint screenPoint)
{
    Xdotool({"mousemove", "--sync", QString::number(screenPoint.x()), QString::number(screenPoint.y())});
    RunEventsFor(100);
}

void RealWindowFixture::ClickAt(QPoint screenPoint, Qt::MouseButton button)
{
    MovePointerTo(screenPoint);
    // X numbers the left button 1 and the right button 3. Any button other than the right one is
    // sent as a left click.
    Xdotool({"click", button == Qt::RightButton ? "3" : "1"});
    RunEventsFor(200);
}

void RealWindowFixture::ClickOn(const QWidget& widget)
{
    ClickAt(widget.mapToGlobal(widget.rect().center()));
}

void RealWindowFixture::HoldButton(int button, bool down)
{
    Xdotool({down ? "mousedown" : "mouseup", QString::number(button)});
    RunEventsFor(100);
}

void RealWindowFixture::HoldKey(const char* key, bool down)
{
    Xdotool({down ? "keydown" : "keyup", QString::fromLatin1(key)});
    RunEventsFor(100);
}

void RealWindowFixture::RightDragAcross(const QWidget& widget)
{
    const int y = widget.height() / 2;
    MovePointerTo(widget.mapToGlobal(QPoint(widget.width() / 3, y)));
    Xdotool({"mousedown", "3"});
    // The stop halfway gives the drag a movement between its ends: 900 pixels wide, it goes 300,
    // 450, 600.
    MovePointerTo(widget.mapToGlobal(QPoint(widget.width() / 2, y)));
    MovePointerTo(widget.mapToGlobal(QPoint(widget.width() * 2 / 3, y)));
    Xdotool({"mouseup", "3"});
    RunEventsFor(200);
}

QImage RealWindowFixture::ScreenPixels(const QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, so anything lying over the widget is in the picture
    // too.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace apptest
