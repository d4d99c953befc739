/*
 * Publishes one job at a time under the mutex, and workers and the caller then draw part numbers
 * from a shared counter until it runs out. The generation number tells a sleeping worker that a
 * new job has come, and the count of finished parts tells the caller when it may return.
 */
#include "platform/gpu/raster/WorkerPool.h"

#include "platform/gpu/raster/VectorState.h"

#include <algorithm>

namespace gpu {
namespace {

// Set while this thread runs a part of a job: a job that runs another one (a fill inside a
// draw) gets its parts run right there, as waiting for the pool would wait for itself.
thread_local bool runningPart = false;

} // namespace

WorkerPool& WorkerPool::Shared()
{
    // hardware_concurrency may report 0; the pool then has no threads and the caller runs every
    // part.
    static WorkerPool pool(std::max(1, static_cast<int>(std::thread::hardware_concurrency())) - 1);
    return pool;
}

WorkerPool::WorkerPool(int threadCount)
{
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void WorkerPool::RunErased(int parts, const void* job, Trampoline call)
{
    if (parts <= 0)
        return;
    // This test must come before runMutex is taken: the outer job's caller holds it until this
    // part ends.
    if (runningPart) {
        for (int part = 0; part < parts; ++part)
            call(job, part);
        return;
    }
    std::lock_guard runLock(runMutex);
    {
        std::lock_guard lock(mutex);
        currentJob = job;
        currentCall = call;
        partCount = parts;
        nextPart = 0;
        partsDone = 0;
        ++generation;
    }
    wake.notify_all();
    RunParts();
    std::unique_lock lock(mutex);
    // The job is the caller's own object, used through a pointer, so returning before the last
    // part ends would leave a worker with a dangling one.
    finished.wait(lock, [this] { return partsDone == partCount; });
    currentJob = nullptr;
}

void WorkerPool::WorkerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        RunParts();
    }
}

void WorkerPool::RunParts()
{
    ClearUpperVectorState();
    for (;;) {
        int part;
        const void* job;
        Trampoline call;
        {
            std::lock_guard lock(mutex);
            // A worker that wakes late finds the job cleared or its parts all taken, and goes back
            // to waiting.
            if (!currentJob || nextPart >= partCount)
                return;
            part = nextPart++;
            job = currentJob;
            call = currentCall;
        }
        runningPart = true;
        call(job, part);
        runningPart = false;
        std::lock_guard lock(mutex);
        if (++partsDone == partCount)
            finished.notify_all();
    }
}

} // namespace gpu
