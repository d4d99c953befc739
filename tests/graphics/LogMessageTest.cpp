/*
 * Checks the text and level of the lines that CGlobal::LogMessage() passes on. A LogCapture takes
 * the lines while it is in scope, so most tests make one, log, and compare what it holds. The last
 * test runs with no sink installed and reads the lines back from the file that FOTOWELD_LOG names.
 */
#include "graphics/Global.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>

namespace {

struct LineCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // instead of its raw bytes.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    HRESULT hr;
    const char* expectedLine;
};

class LogLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LogLineTest, SinkReceivesTheFinishedLineAndLevel)
{
    LogCapture log;
    CGlobal::LogMessage("CTest::Run() - something happened", LogError, GetParam().hr);
    // Comparing the whole list also fails when the line arrives twice or in pieces.
    const std::vector<LogCapture::Entry> expected{{LogError, GetParam().expectedLine}};
    EXPECT_EQ(log.Entries(), expected);
}

// S_OK adds nothing to the message. Another code adds eight hex digits and the system's text with
// its own line end, so Win32 error 2 shows as 0x80070002; a code without a text repeats its number
// and gets no line end.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineTest,
    testing::Values(
        LineCase{"NoCode", S_OK, "CTest::Run() - something happened"},
        LineCase{"SystemText", E_FAIL, "CTest::Run() - something happened - (0x80004005) : Unspecified error\r\n"},
        LineCase{"LeadingZeros", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                 "CTest::Run() - something happened - (0x80070002) : The system cannot find the file specified.\r\n"},
        LineCase{"NoSystemText", MakeHResult(0x80001234),
                 "CTest::Run() - something happened - (0x80001234) : Error 0x80001234"},
        LineCase{"SuccessCodeWithoutText", S_FALSE,
                 "CTest::Run() - something happened - (0x00000001) : Error 0x00000001"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(LogMessageTest, InformationLevelReachesTheSink)
{
    LogCapture log;
    CGlobal::LogMessage("CTest::Run() - done", LogInformation);
    const std::vector<LogCapture::Entry> expected{{LogInformation, "CTest::Run() - done"}};
    EXPECT_EQ(log.Entries(), expected);
}

TEST(LogMessageTest, CaptureRestoresThePreviousSink)
{
    LogCapture outer;
    {
        LogCapture inner;
        CGlobal::LogMessage("inner", LogInformation);
        EXPECT_EQ(inner.Lines(), std::vector<std::string>{"inner"});
    }
    CGlobal::LogMessage("outer", LogInformation);
    // The list holds one line, so "inner" did not pass through to the outer capture as well.
    EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer"});
}

// Without a sink, each line goes to the debugger output with one "\n" added, after
// the system text's own line end.
TEST(LogMessageTest, WithoutSinkLinesGoToTheLogFile)
{
    // An installed sink would take the lines instead of the file.
    ASSERT_EQ(base::s_pLogSink, nullptr);
    QTemporaryDir folder;
    const QString path = folder.filePath("fotoweld.log");
    const char* previous = std::getenv("FOTOWELD_LOG");
    // Copied because setenv may change the storage that getenv's pointer refers to.
    const std::string restore = previous ? previous : "";
    setenv("FOTOWELD_LOG", path.toStdString().c_str(), 1);

    CGlobal::LogMessage("CTest::Run() - first", LogInformation);
    CGlobal::LogMessage("CTest::Run() - second", LogError, E_FAIL);

    setenv("FOTOWELD_LOG", restore.c_str(), 1);
    EXPECT_EQ(ReadFileBytes(path).toStdString(), "CTest::Run() - first\n"
                                                 "CTest::Run() - second - (0x80004005) : Unspecified error\r\n\n");
}

} // namespace
