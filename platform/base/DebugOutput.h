#pragma once
// The debugger output of this platform: standard error, plus the file named by the
// environment variable FOTOWELD_LOG when it names one.

void OutputDebugStringA(const char* text);
