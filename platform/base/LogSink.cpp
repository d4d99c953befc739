/*
 * Routes each log line by testing a plain global pointer per call; the level reaches only a sink.
 */
#include "platform/base/LogSink.h"

#include "platform/base/DebugOutput.h"

#include <string>

namespace base {

LogSink* s_pLogSink = nullptr;

void WriteLogLine(const char* line, int level)
{
    if (s_pLogSink)
        s_pLogSink->Write(line, level);
    else
        OutputDebugStringA((std::string(line) + "\n").c_str());
}

} // namespace base
