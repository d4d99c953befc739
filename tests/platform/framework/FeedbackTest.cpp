/*
 * Checks what the framework shows to the user and takes from them outside the document: message
 * boxes, colour and file dialogs, modal dialogs, command line options and the wait cursor. Dialogs
 * ask the current DialogProvider, and a ScriptedDialogs object in scope answers in its place from
 * a prepared list and records the questions, so no window waits for a person. Filter strings and
 * command lines are tested from tables. The application tests capture standard output and standard
 * error to see what an option prints.
 */
#include "tests/platform/framework/TestApplication.h"

#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/WaitCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace fwtest {
namespace {

using Kind = fw::ScriptedDialogProvider::Question::Kind;

TEST(ScriptedDialogsTest, AnswerInOrderAndFallBackToCancel)
{
    ScriptedDialogs dialogs;
    dialogs->AnswerMessageBox(IDYES);
    EXPECT_EQ(fw::MessageBox("Do you really want to remove all of the markers?", MB_YESNO), IDYES);
    // The single prepared answer is used up, so the fallback applies. It depends on the buttons: a
    // Yes/No box has no Cancel and gives IDNO, a plain box gives IDOK, and a colour question gives
    // no value.
    EXPECT_EQ(fw::MessageBox("Again?", MB_YESNO), IDNO);
    EXPECT_EQ(fw::MessageBox("Done."), IDOK);

    dialogs->AnswerColor(QColor(1, 2, 3));
    EXPECT_EQ(fw::DialogProvider::Current().GetColor(Qt::red, nullptr), QColor(1, 2, 3));
    EXPECT_EQ(fw::DialogProvider::Current().GetColor(Qt::red, nullptr), std::nullopt);

    QDialog about;
    about.setWindowTitle("About Test");
    dialogs->AnswerModal(IDOK);
    EXPECT_EQ(fw::DialogProvider::Current().RunModal(about), IDOK);

    const auto& questions = dialogs->Questions();
    // Questions of different kinds share one list in the order asked: three message boxes, two
    // colours and the modal dialog, which is therefore at index 5. Questions that fell back are
    // recorded too.
    ASSERT_EQ(questions.size(), 6u);
    EXPECT_EQ(questions[0].text, "Do you really want to remove all of the markers?");
    EXPECT_EQ(questions[0].type, MB_YESNO);
    EXPECT_EQ(questions[5].kind, Kind::Modal);
    EXPECT_EQ(questions[5].text, "About Test");
}

TEST(DialogTest, AboutBoxIsBuiltFromItsDescriptionAndRunsThroughTheProvider)
{
    fw::DialogDescription about;
    about.caption = "About Test";
    about.width = 255;
    about.height = 100;
    about.items = {
        {fw::DialogItem::Kind::Icon, 0, {}, 112, QRect(20, 20, 30, 30)},
        {fw::DialogItem::Kind::Text, 0, "Test, Version 1.0", 0, QRect(60, 20, 180, 16)},
        {fw::DialogItem::Kind::DefaultButton, IDOK, "OK", 0, QRect(170, 66, 75, 23)},
    };
    fw::Dialog dialog(about);
    EXPECT_EQ(dialog.windowTitle(), "About Test");
    EXPECT_EQ(dialog.size(), QSize(255, 100));
    const auto labels = dialog.findChildren<QLabel*>();
    // The icon and the text both become a QLabel, which makes two; the button is counted apart.
    ASSERT_EQ(labels.size(), 2);
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons.front()->isDefault());
    EXPECT_EQ(buttons.front()->geometry(), QRect(170, 66, 75, 23));

    // The script has to be in place before DoModal, which would otherwise have no prepared answer.
    // The recorded text is the window title.
    ScriptedDialogs dialogs;
    dialogs->AnswerModal(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialogs->Questions().at(0).text, "About Test");
}

TEST(FileDialogTest, SaveAddsTheDefaultExtensionOnlyToABareName)
{
    ScriptedDialogs dialogs;
    // The answers are used in this order, one for each dialog. The first has no extension and gets
    // .png; the second keeps .jpg although the filter names PNG alone. Nothing is left for the
    // third dialog, so it is cancelled.
    dialogs->AnswerFileDialog("/tmp/result");
    dialogs->AnswerFileDialog("/tmp/result.jpg");
    fw::FileDialog first(false, "png", {}, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PNG images|*.png||");
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.GetPathName(), "/tmp/result.png");
    fw::FileDialog second(false, "png", {}, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PNG images|*.png||");
    ASSERT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(second.GetPathName(), "/tmp/result.jpg");
    fw::FileDialog cancelled(true);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

struct FilterCase {
    const char* name;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
    const char* classic;
    QStringList qt;
};

class FilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, ClassicFilterBecomesQtFilters)
{
    EXPECT_EQ(fw::FileDialog::ToQtFilters(GetParam().classic), GetParam().qt);
}

// The classic form alternates descriptions and patterns between bars and ends with two. Qt wants
// the pattern in brackets after the description, so one already there is replaced or kept but not
// doubled: "All files (*.*)" becomes "All files (*)". Semicolons between patterns turn into
// spaces, and an empty string gives an empty list.
INSTANTIATE_TEST_SUITE_P(Filters, FilterTest,
    testing::Values(
        FilterCase{"ImageTypes", "JPEG images|*.jpg|PNG images|*.png|TIF images|*.tif|All files (*.*)|*.*||",
            {"JPEG images (*.jpg)", "PNG images (*.png)", "TIF images (*.tif)", "All files (*)"}},
        FilterCase{"DescriptionWithPattern", "Fotoweld Files (*.fotoweld)|*.fotoweld||",
            {"Fotoweld Files (*.fotoweld)"}},
        FilterCase{"SeveralPatterns", "Images|*.jpg;*.jpeg||", {"Images (*.jpg *.jpeg)"}},
        FilterCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

struct CommandLineCase {
    const char* name;
    friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
    QStringList arguments;
    fw::CommandLineInfo::ShellCommand command;
    bool hasFile;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const fw::CommandLineInfo info = fw::CommandLineInfo::Parse(GetParam().arguments);
    EXPECT_EQ(info.shellCommand, GetParam().command);
    EXPECT_EQ(!info.fileName.isEmpty(), GetParam().hasFile);
    if (GetParam().hasFile) {
        // The argument is a bare name, so the slash in front shows that parsing has turned it into
        // a path with a folder.
        EXPECT_TRUE(info.fileName.endsWith("/project.fotoweld"));
    }
}

// An unknown option wins over the file name behind it: the command becomes AppHelp and no file is
// kept.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest,
    testing::Values(CommandLineCase{"None", {}, fw::CommandLineInfo::FileNew, false},
        CommandLineCase{"File", {"project.fotoweld"}, fw::CommandLineInfo::FileOpen, true},
        CommandLineCase{"Help", {"--help"}, fw::CommandLineInfo::AppHelp, false},
        CommandLineCase{"Version", {"--version"}, fw::CommandLineInfo::AppVersion, false},
        CommandLineCase{"UnknownOption", {"--frobnicate", "x.fotoweld"}, fw::CommandLineInfo::AppHelp, false}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

TEST(ApplicationTest, HelpAndVersionEndTheApplicationWithoutAFrame)
{
    InstallTestResources();
    for (const char* option : {"--help", "--version"}) {
        TestApp app({option});
        testing::internal::CaptureStdout();
        // A false result tells the caller not to go on running. Reading the captured text also
        // ends the capture, so the next option starts with a fresh one.
        EXPECT_FALSE(app.InitInstance()) << option;
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
        EXPECT_EQ(app.GetMainWnd(), nullptr);
    }
}

TEST(ApplicationTest, UnknownOptionPrintsTheUsageToStandardErrorAndEndsWithTheUsageExitCode)
{
    InstallTestResources();
    TestApp app({"--frobnicate"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.InitInstance());
    // An error must leave standard output empty, so that a script reading it does not take the
    // usage text for a result. The message and the usage go to standard error together, and the
    // exit code tells the failure apart.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("unknown option --frobnicate"), std::string::npos) << errors;
    EXPECT_NE(errors.find(app.GetUsage().toStdString()), std::string::npos) << errors;
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_EQ(app.ExitInstance(), fw::Application::ExitUsage);
}

TEST(ApplicationTest, IdentifiersAndNamedIntegersAreKept)
{
    TestApp app;
    app.SetRestartManagerSupport(0x3F);
    app.SetAppID("Fotoweld.AppID.NoVersion");
    app.SetRegistryKey("Quillfield");
    app.WriteInt("ApplicationLook", 216);
    EXPECT_EQ(app.GetRestartManagerSupport(), 0x3Fu);
    EXPECT_EQ(app.GetAppID(), "Fotoweld.AppID.NoVersion");
    // The default, 218, differs from the stored 216, so getting 216 proves that the stored value
    // was read. A name never written returns the default.
    EXPECT_EQ(app.GetInt("ApplicationLook", 218), 216);
    EXPECT_EQ(app.GetInt("Missing", 218), 218);
}

TEST(WaitCursorTest, NestsAndRestoresTheCursorAfterTheLastEnd)
{
    {
        fw::WaitCursor outer;
        // The depth goes from 1 to 2 and back to 1 at End, so the cursor must still be overridden
        // there; the destructor of outer then brings it to 0.
        fw::WaitCursor::Begin();
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        fw::WaitCursor::End();
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One End too many is ignored: the depth stays at 0 and does not go negative, which would make
    // the next Begin fall short.
    fw::WaitCursor::End();
    EXPECT_EQ(fw::WaitCursor::Depth(), 0);
}

} // namespace
} // namespace fwtest
