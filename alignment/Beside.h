#pragma once
// Work that runs beside the caller's: on a thread of its own where one can be had, else when
// its result is asked for, so that a process out of threads gets the same result, later.

#include <future>
#include <utility>

namespace alignment {

template <typename Work>
auto Beside(Work work)
{
    return std::async(std::launch::async | std::launch::deferred, std::move(work));
}

} // namespace alignment
