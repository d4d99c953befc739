#pragma once
// The process-wide graphics services shared by every image control, and the log
// call that all graphics code writes its diagnostic lines through.

#include "graphics/LogSink.h"
#include "platform/gpu/Com.h"

#include <string>

class CGlobal {
public:
    CGlobal() = delete;

    // ---- Log ----------------------------------------------------------------
    // With a non-zero `hr` the line is "message - (0xHHHHHHHH) : <system text>".
    // The line goes to the installed sink, or else (with "\n") to the debugger
    // output: standard error, and the file FOTOWELD_LOG names, if any.
    static void LogMessage(const char* message, int level, HRESULT hr = S_OK);
    // The system's text for `hr` (with its own "\r\n"), or "Error 0xHHHHHHHH".
    static std::string FormatErrorText(HRESULT hr);

    // Process-wide receiver of the log lines; null sends them to the debugger output.
    static LogSink* s_pLogSink;
};
