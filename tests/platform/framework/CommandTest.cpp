/*
 * Checks how commands reach their handlers from accelerators, menus and direct calls, and how
 * their enabled state gets to the menu entries. The fixture supplies a running application whose
 * frame has a test command with a switch, commandEnabled, and a counter, commandRuns. A test flips
 * the switch, has the states refreshed either by a direct call or by the event loop going idle,
 * and then looks at the QAction or the counter. A menu entry keeps its old state until such a
 * refresh.
 */
#include "tests/platform/framework/TestAppFixture.h"

#include "platform/framework/CommandTarget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace fwtest {
namespace {

class CommandTest : public TestAppFixture {
protected:
    // Runs the event loop until `action` is disabled, for at most `milliseconds`.
    static bool BecomesDisabled(const QAction& action, int milliseconds = 2000)
    {
        QElapsedTimer waited;
        waited.start();
        // Events are processed by hand because no event loop runs in a test. The time limit turns
        // a refresh that never comes into a false result instead of a hang.
        while (action.isEnabled() && waited.elapsed() < milliseconds) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return !action.isEnabled();
    }

    // The test command as a menu entry, its state shown.
    QAction* ShowTestCommandInAMenu()
    {
        menu.reset(app->Frame()->CreatePopupMenu(
            fw::MenuItem::Popup("&Test", {fw::MenuItem::Command("&Run", ID_TEST_COMMAND)}), nullptr));
        app->Frame()->RefreshCommandStates();
        return menu->actions().front();
    }

    // Held by the fixture so that the action handed out by ShowTestCommandInAMenu stays valid
    // until the test ends.
    std::unique_ptr<QMenu> menu;

    void PressKeys(QKeyCombination keys)
    {
        QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        // The key goes to the active view, not to the frame that counts the runs, so the
        // accelerator has to work from a child window. sendEvent returns after delivery, so the
        // counter can be read right away.
        QApplication::sendEvent(app->Frame()->GetActiveView(), &press);
    }
};

TEST_F(CommandTest, AcceleratorRunsAnEnabledCommand)
{
    PressKeys(Qt::CTRL | Qt::Key_M);
    EXPECT_EQ(app->Frame()->commandRuns, 1);
}

TEST_F(CommandTest, DisabledCommandIsUnreachableThroughItsAcceleratorAndMenu)
{
    app->Frame()->commandEnabled = false;
    PressKeys(Qt::CTRL | Qt::Key_M);
    EXPECT_FALSE(app->Frame()->SendCommand(ID_TEST_COMMAND));
    EXPECT_EQ(app->Frame()->commandRuns, 0);

    std::unique_ptr<QMenu> menu(app->Frame()->CreatePopupMenu(
        fw::MenuItem::Popup("&Test", {fw::MenuItem::Command("&Run\tCtrl+M", ID_TEST_COMMAND)}), nullptr));
    app->Frame()->RefreshCommandStates();
    QAction* action = menu->actions().front();
    EXPECT_FALSE(action->isEnabled());
    // Qt ignores trigger on a disabled action, so the counter stays at 0; the same action runs the
    // command once it has been refreshed as enabled.
    action->trigger();
    EXPECT_EQ(app->Frame()->commandRuns, 0);

    app->Frame()->commandEnabled = true;
    app->Frame()->RefreshCommandStates();
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(app->Frame()->commandRuns, 1);
}

TEST_F(CommandTest, StatesAreRefreshedWhenTheLoopGoesIdleAfterInput)
{
    QAction* action = ShowTestCommandInAMenu();
    ASSERT_TRUE(action->isEnabled());

    app->Frame()->commandEnabled = false;
    // The released key belongs to no command. It merely counts as input, after which the loop's
    // next idle time should refresh the states.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(app->Frame(), &release);
    EXPECT_TRUE(BecomesDisabled(*action));
}

// A project opened from the command line has no input after it.
TEST_F(CommandTest, StatesAreRefreshedAfterADocumentIsOpenedWithoutInput)
{
    QAction* action = ShowTestCommandInAMenu();
    ASSERT_TRUE(action->isEnabled());

    // The action stays enabled here, so this waits the full 200 ms and its false result is of no
    // interest. Without the wait, a refresh left over from the menu could disable the action and
    // hide that opening a document asked for none.
    BecomesDisabled(*action, 200); // lets any refresh the menu's creation asked for run first
    app->Frame()->commandEnabled = false;
    app->OpenDocumentFile(QString());
    EXPECT_TRUE(BecomesDisabled(*action));
}

TEST_F(CommandTest, CommandWithoutHandlerIsDisabledAndRangesReachTheirHandler)
{
    EXPECT_FALSE(app->Frame()->QueryCommandState(40000).IsEnabled());

    struct Target : fw::CommandTarget {
        std::vector<UINT> ran;
        Target()
        {
            // Both ends belong to the range: 210 reaches the handler, while 220, one past the end,
            // is refused and leaves no trace in ran. The update handler selects 218 alone, so 207
            // is handled too but comes back unchecked.
            OnCommandRange(205, 219, [this](UINT id) { ran.push_back(id); });
            OnUpdateCommandRange(205, 219, [](fw::CommandState* state) { state->SetRadio(state->GetId() == 218); });
        }
    } target;
    fw::CommandState style(218);
    ASSERT_TRUE(target.UpdateCommandState(style));
    EXPECT_TRUE(style.IsEnabled());
    EXPECT_TRUE(style.IsRadio());
    EXPECT_EQ(style.GetCheck(), 1);
    fw::CommandState other(207);
    target.UpdateCommandState(other);
    EXPECT_EQ(other.GetCheck(), 0);
    EXPECT_TRUE(target.ExecuteCommand(210));
    EXPECT_FALSE(target.ExecuteCommand(220));
    EXPECT_EQ(target.ran, (std::vector<UINT>{210}));
}

TEST_F(CommandTest, MenuBarFromAResourceSitsOnTopAndSendsItsCommands)
{
    // The outer popup has no title and stands for the bar itself; its children become the bar's
    // menus. The separator is an action too, so the File menu has four, with Recent File at index
    // 2 and Run at index 3.
    fw::Resources::Module().menus[IDR_TEST] = fw::MenuItem::Popup({}, {fw::MenuItem::Popup("&File",
        {fw::MenuItem::Command("&New\tCtrl+N", ID_FILE_NEW), fw::MenuItem::Separator(),
            fw::MenuItem::Command("Recent File", ID_FILE_MRU_FILE1), fw::MenuItem::Command("&Run", ID_TEST_COMMAND)})});
    app->Frame()->SetMenu(IDR_TEST);
    app->Frame()->RefreshCommandStates();

    auto* bar = app->Frame()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().top(), 0);
    EXPECT_GE(app->Frame()->ribbon.geometry().top(), bar->geometry().bottom());
    QMenu* file = bar->actions().front()->menu();
    ASSERT_EQ(file->actions().size(), 4);
    EXPECT_EQ(file->actions()[0]->text(), "&New\tCtrl+N");
    EXPECT_TRUE(file->actions()[0]->isEnabled());
    EXPECT_FALSE(file->actions()[2]->isEnabled()) << "no recent file yet";
    file->actions()[3]->trigger();
    EXPECT_EQ(app->Frame()->commandRuns, 1);
}

TEST_F(CommandTest, ExitClosesTheMainFrame)
{
    // A QPointer turns null when its object is destroyed, so the frame's end can be checked
    // without touching a dead pointer.
    QPointer<fw::FrameWindow> frame = app->Frame();
    ASSERT_TRUE(frame->SendCommand(ID_APP_EXIT));
    QApplication::processEvents();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(app->GetMainWnd(), nullptr);
}

} // namespace
} // namespace fwtest
