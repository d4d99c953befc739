#pragma once
// A command's first run in a process faults in memory the process never had; on the shared
// build machine (a virtual machine) that costs more than the command's own work and varies
// by several times between runs. The floors reuse their buffers, so a command is timed the
// same way: after one untimed run, whose time is reported beside it as "first_ms".

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// Runs `command` (returning true on success) once; false after a failure, reported on `state`.
template <typename Command>
bool WarmUp(benchmark::State& state, const Command& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (!command()) {
        state.SkipWithError("the untimed first run failed");
        return false;
    }
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

} // namespace bench
