/*
 * Runs an Xvfb process for as long as an XvfbServer object lives, and measures the CPU time of a
 * process. The constructor has Start fork the server and wait on a pipe for its display number;
 * the destructor has Stop end and reap it. When starting fails, `error` holds the reason.
 */
#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

constexpr int StartTimeoutMs = 20000;

// The display number the server writes to its -displayfd once it listens.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd waiting{fd, POLLIN, 0};
    // The timeout restarts for each byte. If the server exits before writing, the read meets end
    // of file and the result is empty, which Start treats as failure.
    while (poll(&waiting, 1, StartTimeoutMs) == 1) {
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
}

} // namespace

XvfbServer::XvfbServer(int screenWidth, int screenHeight)
{
    Start(screenWidth, screenHeight);
    if (IsRunning())
        current = this;
}

XvfbServer::~XvfbServer()
{
    if (current == this)
        current = nullptr;
    Stop();
}

void XvfbServer::Start(int screenWidth, int screenHeight)
{
    int ends[2];
    if (pipe(ends) != 0) {
        error = "no pipe for the display number";
        return;
    }
    // The child keeps this descriptor across fork and exec, so its number can go on the command
    // line.
    const std::string fdText = std::to_string(ends[1]);
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    pid = fork();
    if (pid == 0) {
        // A test process that dies takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ends[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the exit handlers copied from the test
        // process.
        _exit(127);
    }
    // With the parent's write end left open, a server that dies early would never show as end of
    // file.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        error = "cannot start a process for Xvfb";
        return;
    }
    const std::string number = ReadDisplayNumber(ends[0]);
    close(ends[0]);
    if (number.empty()) {
        error = "Xvfb did not start (scripts/setup installs the xvfb package)";
        Stop();
        return;
    }
    display = ":" + number;
}

void XvfbServer::Stop()
{
    // Besides allowing repeated calls, this keeps kill from getting 0 or -1, which address whole
    // groups of processes.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
    display.clear();
}

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1.0;
    // The command name in parentheses may hold spaces: fields are counted after it.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return -1.0;
    std::istringstream fields(line.substr(nameEnd + 2));
    const std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (values.size() < 13)
        return -1.0;
    // User plus system time: 150 and 50 ticks at 100 ticks a second give 2.0.
    const double ticks = std::strtod(values[11].c_str(), nullptr) + std::strtod(values[12].c_str(), nullptr);
    return ticks / double(sysconf(_SC_CLK_TCK));
}
