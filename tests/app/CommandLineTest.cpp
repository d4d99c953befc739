/*
 * Checks the option table from three sides: the usage text, the roff fragments for the manual
 * page, and the answers of the built executable. The text tests call CCommandLineOptions directly
 * and compare its output with the table or with expected strings. The invocation tests start the
 * program without a display and check the exit code and both output streams. The PrintTo overloads
 * make GoogleTest name a failing case.
 */
#include "app/CommandLineOptions.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(CommandLineUsage, ListsEveryOptionInLinesThatFitATerminal)
{
    const QString usage = CCommandLineOptions::Usage(QStringLiteral("fotoweld"));
    // The two leading spaces are part of the search, so a synopsis that is merely mentioned within
    // some other text does not count.
    for (const CommandLineOption& option : CCommandLineOptions::All())
        EXPECT_TRUE(usage.contains(QStringLiteral("  ") + option.synopsis)) << option.synopsis;
    // A limit of 79 leaves the last column of an 80-column terminal free.
    for (const QString& line : usage.split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

struct SynopsisCase {
    const char* name;
    const char* synopsis;
    const char* roff;
};

void PrintTo(const SynopsisCase& synopsisCase, std::ostream* stream)
{
    *stream << synopsisCase.name;
}

class ManualPageSynopsisTest : public testing::TestWithParam<SynopsisCase> {};

// In roff a plain hyphen may be set as a typographic one, so each hyphen of an option is expected
// as \-, including one inside a name. Brackets stay outside the font changes: [--blur PERCENT]
// keeps its [ and ] in roman.
TEST_P(ManualPageSynopsisTest, SetsOptionsInBoldAndArgumentsInItalics)
{
    EXPECT_EQ(CCommandLineOptions::ManualPageSynopsis(GetParam().synopsis).toStdString(), GetParam().roff);
}

INSTANTIATE_TEST_SUITE_P(Synopses, ManualPageSynopsisTest,
    testing::Values(SynopsisCase{"ShortAndLong", "-h, --help", R"(\fB\-h\fR, \fB\-\-help\fR)"},
        SynopsisCase{"Arguments", "--export PROJECT OUTPUT", R"(\fB\-\-export\fR \fIPROJECT\fR \fIOUTPUT\fR)"},
        SynopsisCase{"OptionalPart", "--export P [--blur PERCENT]",
            R"(\fB\-\-export\fR \fIP\fR [\fB\-\-blur\fR \fIPERCENT\fR])"},
        SynopsisCase{"HyphenInsideAName", "--find-pairs A", R"(\fB\-\-find\-pairs\fR \fIA\fR)"}),
    [](const testing::TestParamInfo<SynopsisCase>& info) { return std::string(info.param.name); });

TEST(ManualPageOptions, GivesEveryOptionATaggedParagraph)
{
    const QString roff = CCommandLineOptions::ManualPageOptions();
    // .TP opens a tagged paragraph, so there must be exactly as many of them as options.
    EXPECT_EQ(roff.count(QStringLiteral(".TP\n")), qsizetype(CCommandLineOptions::All().size()));
    for (const QString& line : roff.split('\n', Qt::SkipEmptyParts)) {
        // A text line starting with a dot or a quote would be read as a request.
        if (!line.startsWith(QStringLiteral(".TP"))) {
            EXPECT_FALSE(line.startsWith('.') || line.startsWith('\'')) << line.toStdString();
        }
    }
}

// The executable itself, without a display: where each answer goes and its exit code.
struct InvocationCase {
    const char* name;
    // Passed to the executable as separate arguments with no shell between, so they need no
    // quoting.
    QStringList arguments;
    int exitCode;
    const char* standardOutput; // contained in it; empty: nothing may be printed there
    const char* standardError;
};

void PrintTo(const InvocationCase& invocation, std::ostream* stream)
{
    *stream << invocation.name;
}

class CommandLineInvocationTest : public testing::TestWithParam<InvocationCase> {};

TEST_P(CommandLineInvocationTest, AnswersOnTheRightStreamWithTheRightExitCode)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // As in a desktop session: without it Qt itself warns on standard error.
    const QTemporaryDir runtimeFolder;
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
    process.setProcessEnvironment(environment);
    process.start(FOTOWELD_EXECUTABLE, GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string output = process.readAllStandardOutput().toStdString();
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().exitCode) << errors;
    for (const auto& [stream, expected] : {std::pair{output, std::string(GetParam().standardOutput)},
             std::pair{errors, std::string(GetParam().standardError)}}) {
        // Needs its own branch because searching for an empty string succeeds in any text; only
        // equality shows that the stream stayed silent.
        if (expected.empty())
            EXPECT_EQ(stream, "");
        else
            EXPECT_NE(stream.find(expected), std::string::npos) << stream;
    }
}

// Answers that were asked for go to standard output with code 0. An unknown option gives code 2
// and puts the message and the usage on standard error, even when a project follows it; that case
// looks for the usage line of --version.
INSTANTIATE_TEST_SUITE_P(Options, CommandLineInvocationTest,
    testing::Values(InvocationCase{"Help", {"--help"}, 0, "  --export PROJECT OUTPUT", ""},
        InvocationCase{"ShortHelp", {"-h"}, 0, "Usage: fotoweld", ""},
        InvocationCase{"Version", {"--version"}, 0, "fotoweld " FOTOWELD_VERSION "\n", ""},
        InvocationCase{"UnknownOption", {"--frobnicate"}, 2, "",
            "fotoweld: unknown option --frobnicate\nUsage: fotoweld"},
        InvocationCase{"UnknownOptionBeforeAProject", {"--frobnicate", "a.fotoweld"}, 2, "", "  -v, --version"}),
    [](const testing::TestParamInfo<InvocationCase>& info) { return std::string(info.param.name); });

} // namespace
