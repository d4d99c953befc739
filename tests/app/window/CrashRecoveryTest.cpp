#include "tests/app/window/RealWindowFixture.h"

#include "res/Resource.h"

#include <QProcess>

namespace apptest {
namespace {

using CrashRecoveryTest = RealWindowFixture;

constexpr int ChildStartMs = 60000; // a busy machine starts it in seconds; this bounds a hang

// Fotoweld as the user runs it, in a process of its own on the test's X server: a marker
// added with the real mouse, then SIGKILL. The next start offers the work back.
TEST_F(CrashRecoveryTest, WorkOfAKilledApplicationIsOfferedAndRestoredAtTheNextStart)
{
    // Where the maximised frame shows the middle of the primary image's pane, which lies on
    // the fitted image, whatever the heights of the ribbon and the screen.
    Start();
    RunEventsFor(300);
    const CImageViewMarker& pane = DualMarker().leftPane->markerControl;
    const QPoint onPrimary = pane.mapToGlobal(pane.rect().center());
    application.reset();

    const QString graf = WriteFile("graf.fotoweld", ProjectBytes(ImageProject(0, false)));
    QProcess fotoweld; // on this process's X server, with its state folder
    fotoweld.start(FOTOWELD_EXECUTABLE, {graf});
    ASSERT_TRUE(fotoweld.waitForStarted(ChildStartMs));
    QProcess search; // the title names the project once it is open
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^graf\\.fotoweld"});
    ASSERT_TRUE(search.waitForFinished(ChildStartMs));
    ASSERT_EQ(search.exitCode(), 0);

    ClickAt(onPrimary, Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return !RecoveryFiles("*.recovery").isEmpty(); }, ChildStartMs))
        << "no recovery file after a right click on the primary image";
    fotoweld.kill(); // SIGKILL: nothing of the application runs after it
    ASSERT_TRUE(fotoweld.waitForFinished(ChildStartMs));
    EXPECT_EQ(fotoweld.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(RecoveryFiles("*.recovery").size(), 1);

    application = std::make_unique<CFotoweldApp>();
    dialogs->AnswerMessageBox(IDYES);
    Start();
    ASSERT_EQ(Messages(), QStringList{"Fotoweld was not closed properly. Restore the unsaved work on graf.fotoweld?"});
    EXPECT_EQ(Document().GetPathName(), graf);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(DualMarker().leftPane->markerControl.GetMarkers().size(), 1u);
    EXPECT_EQ(DualMarker().rightPane->markerControl.GetMarkers().size(), 1u);
}

} // namespace
} // namespace apptest
