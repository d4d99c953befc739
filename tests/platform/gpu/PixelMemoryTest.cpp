// Pixel memory: heap and mapped blocks alike are aligned and writable to their last byte, and
// a zeroed block is zero even when it reuses a block freed dirty, of its size or another.

#include "platform/gpu/memory/PixelMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct BlockCase {
    const char* name;
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
    std::size_t bytes;
};

class PixelMemoryTest : public ::testing::TestWithParam<BlockCase> {};

using Block = std::unique_ptr<std::uint8_t[], gpu::PixelsDeleter>;

// The deleter hands the block back through PixelsDeleter, even when a failing ASSERT leaves the
// test early.
Block Allocate(std::size_t bytes)
{
    return Block(static_cast<std::uint8_t*>(gpu::AllocatePixels(bytes)));
}

Block AllocateZeroed(std::size_t bytes)
{
    return Block(static_cast<std::uint8_t*>(gpu::AllocateZeroedPixels(bytes)));
}

TEST_P(PixelMemoryTest, BlockIsAlignedAndWritableToItsEnd)
{
    const std::size_t bytes = GetParam().bytes;
    const Block block = Allocate(bytes);
    ASSERT_NE(block, nullptr);
    // 64-byte alignment is required of every size, including the block of zero bytes, which must
    // not be null either.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % 64, 0u);
    std::memset(block.get(), 0x5A, bytes);
    // An empty block has no last byte, and bytes - 1 would wrap round to the largest size_t.
    if (bytes > 0) {
        EXPECT_EQ(block[bytes - 1], 0x5A);
    }
}

TEST_P(PixelMemoryTest, ZeroedBlockIsZeroAfterADirtyOneOfItsSizeWasFreed)
{
    const std::size_t bytes = GetParam().bytes;
    // The zeroed block is freed at the end of a round, so the second round starts with memory that
    // has already been through the allocator.
    for (int round = 0; round < 2; ++round) {
        Block dirty = Allocate(bytes);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty.get(), 0xFF, bytes);
        // Freed before the next allocation, as a block still held could not be reused and the test
        // would only see other memory.
        dirty.reset();
        const Block zeroed = AllocateZeroed(bytes);
        ASSERT_NE(zeroed, nullptr);
        // For the empty case the range is empty and all_of is true.
        EXPECT_TRUE(std::all_of(zeroed.get(), zeroed.get() + bytes, [](std::uint8_t b) { return b == 0; }));
    }
}

// The second and third sizes lie one byte either side of 4 MiB (4194303 and 4194304), where the
// case names put the change from heap to mapping. The last is 18000005 bytes, which ends off a
// page boundary.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelMemoryTest,
                         ::testing::Values(BlockCase{"Empty", 0}, BlockCase{"OneByte", 1},
                                           BlockCase{"LargestOnTheHeap", (std::size_t{4} << 20) - 1},
                                           BlockCase{"SmallestMapped", std::size_t{4} << 20},
                                           BlockCase{"MappedOverSeveralHugePages", 6000 * 1000 * 3 + 5}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// Sizes in bytes of the block that is dirtied and freed and of the one requested after it. Neither
// may be 0, since the test looks at the last byte.
struct ResizeCase {
    const char* name;
    friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
    std::size_t freed;
    std::size_t next;
};

class KeptMemoryTest : public ::testing::TestWithParam<ResizeCase> {};

// Freed memory serves the next block even of another size, shrunk or grown: the block is
// whole, writable to its end, and zero when asked, however dirty the freed one was.
TEST_P(KeptMemoryTest, AFreedBlockServesTheNextOfAnotherSize)
{
    Block dirty = Allocate(GetParam().freed);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty.get(), 0xFF, GetParam().freed);
    dirty.reset();

    const std::size_t bytes = GetParam().next;
    const Block next = AllocateZeroed(bytes);
    ASSERT_NE(next, nullptr);
    // When 7 MiB grow to 13, the reused part may hold 0xFF while the added part is fresh, so every
    // byte is looked at and not just a sample.
    EXPECT_TRUE(std::all_of(next.get(), next.get() + bytes, [](std::uint8_t b) { return b == 0; }));
    std::memset(next.get(), 0x5A, bytes);
    EXPECT_EQ(next[bytes - 1], 0x5A);
}

// All sizes are above the 4 MiB from which blocks are mapped, so each case goes from one mapped
// block to another.
INSTANTIATE_TEST_SUITE_P(Sizes, KeptMemoryTest,
                         ::testing::Values(ResizeCase{"Shrunk", std::size_t{13} << 20, std::size_t{7} << 20},
                                           ResizeCase{"Grown", std::size_t{7} << 20, std::size_t{13} << 20},
                                           ResizeCase{"GrownManyTimes", std::size_t{5} << 20, std::size_t{41} << 20}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST(PixelMemory, BlocksInUseAtOnceDoNotOverlap)
{
    constexpr std::size_t Bytes = std::size_t{5} << 20;
    const Block first = Allocate(Bytes);
    const Block second = Allocate(Bytes);
    ASSERT_TRUE(first && second);
    std::memset(first.get(), 1, Bytes);
    std::memset(second.get(), 2, Bytes);
    // Read after the second block was filled: had that one begun inside the first, this byte would
    // now be 2.
    EXPECT_EQ(first[Bytes - 1], 1);
    EXPECT_EQ(second[0], 2);
}

TEST(PixelMemory, ImpossibleSizeGivesNull)
{
    // SIZE_MAX would wrap to a small number if it were rounded up for alignment, and the caller
    // would get a block far too short. Half of it does not wrap but is still more than can be
    // provided, so the two calls cover different ways to fail.
    EXPECT_EQ(gpu::AllocatePixels(SIZE_MAX), nullptr);
    EXPECT_EQ(gpu::AllocateZeroedPixels(SIZE_MAX / 2), nullptr);
}

} // namespace
