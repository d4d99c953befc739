#include "graphics/Global.h"

#include "platform/gpu/SystemErrorText.h"

#include <cstdio>
#include <cstdlib>

LogSink* CGlobal::s_pLogSink = nullptr;

namespace {

std::string Format(const char* format, auto... values)
{
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// The debugger output of this platform: standard error, plus the file named by
// FOTOWELD_LOG. The file is opened per line because lines are rare and a test may
// point the variable elsewhere at any time.
void WriteToDebuggerOutput(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    const char* logPath = std::getenv("FOTOWELD_LOG");
    if (!logPath || !*logPath)
        return;
    if (std::FILE* file = std::fopen(logPath, "a")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}

} // namespace

void CGlobal::LogMessage(const char* message, int level, HRESULT hr)
{
    const std::string line = hr == S_OK
        ? std::string(message)
        : Format("%s - (0x%08X) : %s", message, static_cast<unsigned>(hr), FormatErrorText(hr).c_str());
    if (s_pLogSink)
        s_pLogSink->Write(line.c_str(), level);
    else
        WriteToDebuggerOutput(line + "\n");
}

std::string CGlobal::FormatErrorText(HRESULT hr)
{
    std::string text = gpu::SystemErrorText(hr);
    if (text.empty())
        text = Format("Error 0x%08X", static_cast<unsigned>(hr));
    return text;
}
