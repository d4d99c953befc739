#pragma once
// Writes an image's encoded stripes to a file in row order while the worker threads encode
// them: the lane that finds the next stripe ready writes it and any that follow, so writing
// overlaps encoding and no lane waits for another.

#include "platform/gpu/imaging/ImagingByteBuffer.h"
#include "platform/gpu/raster/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

namespace gpu {

class ImagingStripeWriter {
public:
    ImagingStripeWriter(std::FILE* file, int stripeCount);

    // Hands over stripe `index`, encoded, and writes every stripe now in order.
    void Finish(int index, ImagingByteBuffer bytes);
    void Fail();
    bool Failed();
    // After the lanes are done: every stripe written and no failure.
    bool Complete() const { return !failed && nextToWrite == pending.size(); }

private:
    std::FILE* const file;
    std::mutex mutex;
    std::vector<ImagingByteBuffer> pending;
    std::vector<bool> ready;
    size_t nextToWrite = 0;
    bool writing = false;
    bool failed = false;
};

// Encodes stripes 0 to stripeCount - 1 on the worker threads and writes them to `file` in
// order. Each lane makes its own encoder with makeEncoder(); encoder.Encode(index, bytes)
// fills one stripe's bytes, false on failure. False when any stripe or write failed; the
// lanes stop taking stripes at the first failure.
template <typename MakeEncoder>
bool WriteStripesInOrder(std::FILE* file, int stripeCount, const MakeEncoder& makeEncoder)
{
    ImagingStripeWriter writer(file, stripeCount);
    std::atomic<int> nextStripe{0};
    WorkerPool& pool = WorkerPool::Shared();
    pool.Run(std::min(pool.Concurrency(), stripeCount), [&](int) {
        try {
            auto encoder = makeEncoder();
            for (int index = nextStripe++; index < stripeCount && !writer.Failed(); index = nextStripe++) {
                ImagingByteBuffer bytes;
                if (!encoder.Encode(index, bytes)) {
                    writer.Fail();
                    return;
                }
                writer.Finish(index, std::move(bytes));
            }
        } catch (const std::bad_alloc&) {
            writer.Fail();
        }
    });
    return writer.Complete();
}

} // namespace gpu
