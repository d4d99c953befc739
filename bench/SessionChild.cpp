/*
 * Runs one session, or a whole program, in a process of its own so that its times and peak memory
 * are not mixed with the caller's. RunSessionChild is the child's side and picks the session from
 * the words it gets. RunChild is the parent's side: it spawns, collects standard output, then
 * waits. PeakBytesOf uses both, with a fresh benchmark process between the caller and the measured
 * program, and the figure comes back as printed text.
 */
#include "bench/SessionChild.h"

#include "bench/Session.h"
#include "controls/ResultFileOptions.h"
#include "document/FotoweldDoc.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace bench {
namespace {

constexpr int WarmRuns = 3;

template <typename Command>
double Milliseconds(const Command& command)
{
    const auto start = std::chrono::steady_clock::now();
    command();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename Command>
double MedianMilliseconds(const Command& command)
{
    // The middle of the sorted times, index 1 of 3, so one slow run does not move the figure.
    std::vector<double> times;
    for (int i = 0; i < WarmRuns; ++i)
        times.push_back(Milliseconds(command));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `alignLocally`: Show result aligns the merge locally first, as with the check box set.
int RunWindowSession(const QString& project, const QString& result, bool alignLocally)
{
    Session session;
    CFotoweldDoc document(session.workflow, nullptr);
    if (document.ReadProject(project))
        return 1;
    // Set after the project is read, so that this choice holds whatever the read left in the
    // recipe.
    session.workflow.resultRecipe.localAlignment = alignLocally;
    session.ShowResult();
    return session.workflow.SaveResult(result, imageview::DefaultJpegQuality, nullptr) ? 0 : 1;
}

int RunFirstAndWarm(const QString& project)
{
    Session session;
    CFotoweldDoc document(session.workflow, nullptr);
    bool read = true;
    // ReadProject returns true on failure. After one failed open the later ones are skipped, and
    // no times are printed.
    const auto open = [&] { read = read && !document.ReadProject(project); };
    const auto show = [&] { session.ShowResult(); };
    // The order matters: each command's first run must come before its warm runs, and a project
    // must be open before Show result.
    const double openFirst = Milliseconds(open);
    const double showFirst = Milliseconds(show);
    const double openWarm = MedianMilliseconds(open);
    const double showWarm = MedianMilliseconds(show);
    if (!read || !session.composite->compositeControl.HasImage())
        return 1;
    std::printf("%.1f %.1f %.1f %.1f\n", openFirst, openWarm, showFirst, showWarm);
    return 0;
}

int PrintPeakOf(const QString& program, const QStringList& arguments)
{
    const std::optional<ChildRun> run = RunChild(program, arguments);
    if (!run)
        return 1;
    std::printf("%.0f\n", run->peakBytes);
    return 0;
}

} // namespace

int RunSessionChild(const QStringList& arguments)
{
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("window"))
        return RunWindowSession(arguments[1], arguments[2], false);
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("window-aligned"))
        return RunWindowSession(arguments[1], arguments[2], true);
    if (arguments.size() == 2 && arguments[0] == QStringLiteral("first"))
        return RunFirstAndWarm(arguments[1]);
    if (arguments.size() >= 2 && arguments[0] == QStringLiteral("peak"))
        return PrintPeakOf(arguments[1], arguments.mid(2));
    // 2 marks arguments that name no session; a session that failed gives 1.
    return 2;
}

std::optional<double> PeakBytesOf(const QString& program, const QStringList& arguments)
{
    // The process between runs `program` through PrintPeakOf, which captures that program's own
    // output, so only the number reaches this pipe.
    const std::optional<ChildRun> run =
        RunChild(QStringLiteral("/proc/self/exe"), QStringList{SessionChildOption, QStringLiteral("peak"), program} + arguments);
    bool parsed = false;
    // Empty or non-numeric text leaves `parsed` false, as a failed run does.
    const double bytes = run ? run->output.trimmed().toDouble(&parsed) : 0.0;
    return parsed ? std::optional<double>(bytes) : std::nullopt;
}

std::optional<ChildRun> RunChild(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> words{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    // These pointers lead into `words`, which must not grow or change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before the loop, or read would never see the end of the
    // output.
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[256];
    // Read to the end before waiting: a child that fills the pipe blocks until someone empties it,
    // and would never exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output += QString::fromLocal8Bit(buffer, int(got));
    close(pipeEnds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own usage, not a total over all children. Death by a signal counts
    // as failure, like a nonzero status.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    run.peakBytes = double(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
    return run;
}

} // namespace bench
