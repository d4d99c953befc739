/*
 * Constructing a LogCapture makes it the global sink base::s_pLogSink, and destroying it puts the
 * former sink back. In between, Write stores lines with their levels in the order they arrive, for
 * a test to compare or clear.
 */
#pragma once
// Collects the log lines written while it lives, in place of the debugger output.

#include "platform/base/LogSink.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

class LogCapture : public LogSink {
public:
    struct Entry {
        int level;
        std::string line;
        bool operator==(const Entry&) const = default;
        // Readable test failures.
        friend void PrintTo(const Entry& entry, std::ostream* out)
        {
            *out << "{" << entry.level << ", \"" << entry.line << "\"}";
        }
    };

    // Nested captures must end in reverse order, since each destructor restores the sink found at
    // construction.
    LogCapture() : previous(std::exchange(base::s_pLogSink, this)) {}
    ~LogCapture() { base::s_pLogSink = previous; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const char* line, int level) override { entries.push_back({level, line}); }

    const std::vector<Entry>& Entries() const { return entries; }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Entry& entry : entries)
            lines.push_back(entry.line);
        return lines;
    }
    void Clear() { entries.clear(); }

private:
    LogSink* previous;
    std::vector<Entry> entries;
};
