#pragma once
// Where the finished diagnostic lines go: the installed sink, or else the debugger output.
// Nothing in the application installs a sink; tests and benchmarks do, to read or filter
// what was logged.

// The two levels of a log line.
enum LogLevel : int {
    LogInformation = 0,
    LogError = 1,
};

class LogSink {
public:
    // `line` is the finished line, without a line end.
    virtual void Write(const char* line, int level) = 0;

protected:
    ~LogSink() = default;
};

namespace base {

// Process-wide receiver of the log lines; null sends them to the debugger output.
extern LogSink* s_pLogSink;

// Hands `line` (without a line end) to the sink, or else writes it with "\n" to the
// debugger output: standard error, and the file FOTOWELD_LOG names, if any.
void WriteLogLine(const char* line, int level);

} // namespace base
