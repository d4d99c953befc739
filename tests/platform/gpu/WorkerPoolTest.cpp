// The worker pool: every part of a job runs once, also when a part runs a job of its own
// (an image-sized fill inside a draw), which must not wait for the pool it is running on.

#include "platform/gpu/raster/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkerPool, JobRunFromInsideAPartRunsEveryPartOnce)
{
    constexpr int OuterParts = 4;
    constexpr int InnerParts = 3;
    std::vector<std::atomic<int>> runs(OuterParts * InnerParts);
    gpu::WorkerPool& pool = gpu::WorkerPool::Shared();
    pool.Run(OuterParts, [&](int outer) {
        pool.Run(InnerParts, [&](int inner) { ++runs[std::size_t(outer * InnerParts + inner)]; });
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << "outer " << i / InnerParts << ", inner " << i % InnerParts;
}

} // namespace
