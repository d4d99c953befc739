#include "platform/base/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

// The file is opened per line because lines are rare and a test may point the
// variable elsewhere at any time.
void OutputDebugStringA(const char* text)
{
    std::fputs(text, stderr);
    const char* logPath = std::getenv("FOTOWELD_LOG");
    if (!logPath || !*logPath)
        return;
    if (std::FILE* file = std::fopen(logPath, "a")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}
