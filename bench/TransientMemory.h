#pragma once
// How much memory a command holds at its peak beyond what the process held before it.

#include <fstream>
#include <string>

namespace bench {

// Bytes of /proc/self/status's `field` (VmRSS, VmHWM), which it gives in kilobytes.
inline double StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
    }
    return 0.0;
}

// Runs `command` once and returns by how many bytes the process's peak resident memory rose
// above what it held before (writing 5 to clear_refs sets the peak to the present).
template <typename Command>
double TransientBytes(const Command& command)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusBytes("VmRSS");
    command();
    return StatusBytes("VmHWM") - before;
}

} // namespace bench
