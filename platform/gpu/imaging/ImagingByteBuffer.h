#pragma once
// A growable byte buffer for encoded stripes: new bytes are never filled, as the codec
// overwrites them, and growing keeps what was written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace gpu {

class ImagingByteBuffer {
public:
    ImagingByteBuffer() = default;
    ImagingByteBuffer(ImagingByteBuffer&& other) noexcept
        : bytes(std::move(other.bytes)), capacity(std::exchange(other.capacity, 0)), size(std::exchange(other.size, 0))
    {
    }
    ImagingByteBuffer& operator=(ImagingByteBuffer&& other) noexcept
    {
        bytes = std::move(other.bytes);
        capacity = std::exchange(other.capacity, 0);
        size = std::exchange(other.size, 0);
        return *this;
    }

    void Reserve(size_t newCapacity)
    {
        if (newCapacity <= capacity)
            return;
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(newCapacity);
        std::copy_n(bytes.get(), size, grown.get());
        bytes = std::move(grown);
        capacity = newCapacity;
    }
    void Append(const void* data, size_t count)
    {
        Reserve(size + count);
        std::copy_n(static_cast<const uint8_t*>(data), count, bytes.get() + size);
        size += count;
    }
    void Clear() { size = 0; }
    // Counts `count` bytes written in place after the end as part of the buffer.
    void Grow(size_t count) { size += count; }

    uint8_t* Data() const { return bytes.get(); }
    size_t Size() const { return size; }
    size_t Spare() const { return capacity - size; }

private:
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
};

} // namespace gpu
