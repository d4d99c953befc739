/*
 * Puts stripes into the file in index order although they may finish in any order. Finish stores a
 * stripe under the mutex; if no other thread is writing, it then writes every consecutive stripe
 * that is ready. A short write or Fail stops further output.
 */
#include "platform/gpu/imaging/ImagingStripeWriter.h"

#include <utility>

namespace gpu {

ImagingStripeWriter::ImagingStripeWriter(std::FILE* file, int stripeCount) : file(file), pending(size_t(stripeCount)), ready(size_t(stripeCount))
{
}

void ImagingStripeWriter::Finish(int index, ImagingByteBuffer bytes)
{
    std::unique_lock lock(mutex);
    pending[size_t(index)] = std::move(bytes);
    ready[size_t(index)] = true;
    if (writing)
        return;
    writing = true;
    while (!failed && nextToWrite < pending.size() && ready[nextToWrite]) {
        const ImagingByteBuffer next = std::move(pending[nextToWrite]);
        // Unlocked during the write so other threads can store stripes, which the loop finds after
        // relocking.
        lock.unlock();
        const bool written = std::fwrite(next.Data(), 1, next.Size(), file) == next.Size();
        lock.lock();
        failed = failed || !written;
        ++nextToWrite;
    }
    writing = false;
}

void ImagingStripeWriter::Fail()
{
    std::lock_guard lock(mutex);
    failed = true;
}

bool ImagingStripeWriter::Failed()
{
    std::lock_guard lock(mutex);
    return failed;
}

} // namespace gpu
