#pragma once
// What the runs without a window (--export, --find-pairs, --differences) share: their exit
// codes, how their one line of outcome names a file, and how they start.

#include <QString>

#include <optional>

class CFotoweldApp;

namespace batch {

constexpr int ExitFailed = 1; // the run failed; one line on standard error says why
constexpr int ExitUsage = 2;  // the arguments do not form a request
// Anywhere on the command line: every diagnostic line on standard error, not only the outcome.
inline const QString VerboseOption = QStringLiteral("--verbose");

// A path as an outcome line shows it: in double quotes, with the system's separators.
QString Quoted(const QString& path);
// Writes "fotoweld: LINE" to `stream`; a path in it keeps its bytes (base::NativePath).
void PrintFailure(int stream, const QString& line);
// Starts the workspaces of `application` with nobody there to answer a question (each is
// answered as if cancelled); why not, or nothing.
std::optional<QString> StartUnattended(CFotoweldApp& application);

} // namespace batch
