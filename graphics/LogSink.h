#pragma once
// Receiver of the finished diagnostic lines. Nothing in the application installs
// one; tests do, to read what was logged (CGlobal::s_pLogSink).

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
