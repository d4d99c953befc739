#pragma once
// Figures that only a fresh process gives: the peak memory of a whole session and the first
// run of a command. The benchmark starts itself (or the application) as a child process for
// each, and reads what the child prints and the child's peak resident memory.

#include <QString>
#include <QStringList>

#include <optional>

namespace bench {

// The first argument that makes fotoweld_bench run one session as a child, not benchmarks.
inline const QString SessionChildOption = QStringLiteral("--session-child");

// Runs the child session `arguments` names (after SessionChildOption): "window PROJECT RESULT"
// opens, merges, paints, shows and saves as a window session does ("window-aligned PROJECT
// RESULT" the same with local alignment); "first PROJECT" prints the
// first and the warm times of a project open and of Show result; "peak PROGRAM ARGUMENTS..."
// runs PROGRAM and prints its peak resident memory in bytes. Returns the exit status.
int RunSessionChild(const QStringList& arguments);

struct ChildRun {
    QString output;        // what the child printed
    double peakBytes = 0;  // its peak resident memory, or the starting process's if that was larger
};

// Runs `program` with `arguments` to its end; nothing when it could not start or failed.
std::optional<ChildRun> RunChild(const QString& program, const QStringList& arguments);

// The peak resident memory of `program` run with `arguments`, started from a fresh benchmark
// process: a process takes over the high-water mark of the one that starts it, and this one
// may have held more than the session (the photos of other benchmarks). Nothing when it failed.
std::optional<double> PeakBytesOf(const QString& program, const QStringList& arguments);

} // namespace bench
