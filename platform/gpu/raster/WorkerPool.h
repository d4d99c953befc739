#pragma once
// A few threads kept for the rasterizer, so a draw can spread its rows over the cores
// without starting threads each time. Run calls a job once per part index, on the pool's
// threads and the caller's, and returns when every part is done; called from inside a part,
// it runs every part of the new job on that thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gpu {

class WorkerPool {
public:
    // The process-wide pool, one thread per core (the caller counts as one).
    static WorkerPool& Shared();

    explicit WorkerPool(int threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many parts run at once: the pool's threads and the caller.
    int Concurrency() const { return static_cast<int>(threads.size()) + 1; }

    template <typename Job>
    void Run(int parts, const Job& job)
    {
        RunErased(parts, &job, [](const void* erased, int part) { (*static_cast<const Job*>(erased))(part); });
    }

private:
    using Trampoline = void (*)(const void* job, int part);

    void RunErased(int parts, const void* job, Trampoline call);
    void WorkerLoop();
    // Takes and runs parts of the current job until none is left.
    void RunParts();

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    uint64_t generation = 0;
    bool stopping = false;
    const void* currentJob = nullptr;
    Trampoline currentCall = nullptr;
    int partCount = 0;
    int nextPart = 0;
    int partsDone = 0;
    std::mutex runMutex;  // one job at a time
};

} // namespace gpu
