/*
 * Creates imaging bitmaps, empty or from caller memory, and reaches their bytes through locks. A
 * test usually takes a bitmap from the fixture's factory, locks all or part of it for reading or
 * writing, and lets Inspect collect the lock's size, stride, byte count and pointer. A lock lasts
 * as long as its ComPtr holds it, so tests end one with a scope or Reset before taking another
 * that would conflict. Parameterised suites then cover refused arguments and injected failures,
 * checking the exact error code.
 */
#include "tests/platform/gpu/ImagingFactoryFixture.h"

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

class ImagingBitmapTest : public ImagingFactoryFixture {
protected:
    // Uses EXPECT because the function returns a value; after a failed creation the caller
    // receives a null pointer.
    gpu::ComPtr<IWICBitmap> CreatePbgraBitmap(UINT width, UINT height)
    {
        gpu::ComPtr<IWICBitmap> bitmap;
        EXPECT_EQ(factory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, &bitmap),
                  S_OK);
        return bitmap;
    }
};

// What a lock reports about its area. The data pointer leads into the bitmap's own memory and is
// to be used only while the lock is held.
struct LockView {
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
    UINT size = 0;
    BYTE* data = nullptr;
};

LockView Inspect(IWICBitmapLock* lock)
{
    LockView view;
    EXPECT_EQ(lock->GetSize(&view.width, &view.height), S_OK);
    EXPECT_EQ(lock->GetStride(&view.stride), S_OK);
    EXPECT_EQ(lock->GetDataPointer(&view.size, &view.data), S_OK);
    return view;
}

TEST_F(ImagingBitmapTest, WholeLockGivesZeroedTightRowsAndKeepsTheTag)
{
    const auto bitmap = CreatePbgraBitmap(5, 3);
    UINT width = 0, height = 0;
    ASSERT_EQ(bitmap->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    WICPixelFormatGUID format{};
    ASSERT_EQ(bitmap->GetPixelFormat(&format), S_OK);
    EXPECT_EQ(format, GUID_WICPixelFormat32bppPBGRA);

    gpu::ComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, &lock), S_OK);
    const LockView view = Inspect(lock.Get());
    EXPECT_EQ(view.width, 5u);
    EXPECT_EQ(view.height, 3u);
    // Five pixels of 4 bytes make a row of 20 with no padding, and three rows make 60.
    EXPECT_EQ(view.stride, 20u);
    EXPECT_EQ(view.size, 60u);
    ASSERT_NE(view.data, nullptr);
    // The first byte lies on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view.data) % 16, 0u);
    EXPECT_EQ(std::vector<BYTE>(view.data, view.data + view.size), std::vector<BYTE>(60, 0));
}

// The decoder writes red first into a blue-first bitmap; the bytes must come back as written.
TEST_F(ImagingBitmapTest, BytesWrittenThroughOneLockAreReadUnchangedThroughTheNext)
{
    const auto bitmap = CreatePbgraBitmap(4, 2);
    std::vector<BYTE> written(4 * 4 * 2);
    // The values 1 to 32 are all different, so exchanged channels or shifted rows could not go
    // unnoticed.
    std::iota(written.begin(), written.end(), BYTE{1});
    {
        gpu::ComPtr<IWICBitmapLock> lock;
        ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, &lock), S_OK);
        const LockView view = Inspect(lock.Get());
        // Guards the copy below, which would run past the locked memory if the size were smaller.
        ASSERT_EQ(view.size, written.size());
        std::copy(written.begin(), written.end(), view.data);
    }
    gpu::ComPtr<IWICBitmapLock> lock;
    // A rectangle covering the whole bitmap has to give the same bytes as the null rectangle used
    // for writing.
    const WICRect all{0, 0, 4, 2};
    ASSERT_EQ(bitmap->Lock(&all, WICBitmapLockRead, &lock), S_OK);
    const LockView view = Inspect(lock.Get());
    EXPECT_EQ(std::vector<BYTE>(view.data, view.data + view.size), written);
}

TEST_F(ImagingBitmapTest, RectangleLockPointsIntoTheBitmapAtItsCorner)
{
    const auto bitmap = CreatePbgraBitmap(6, 5);
    {
        gpu::ComPtr<IWICBitmapLock> lock;
        // A WICRect holds x, y, width and height, so this covers columns 2 to 4 of rows 1 and 2.
        const WICRect rect{2, 1, 3, 2};
        ASSERT_EQ(bitmap->Lock(&rect, WICBitmapLockWrite, &lock), S_OK);
        const LockView view = Inspect(lock.Get());
        EXPECT_EQ(view.width, 3u);
        EXPECT_EQ(view.height, 2u);
        // The stride remains that of the whole bitmap, 6 * 4 = 24, because the lock points into it
        // and does not copy.
        EXPECT_EQ(view.stride, 24u);
        // The last row counts only up to its third pixel: 24 + 12 = 36 bytes. Counting two full
        // strides would reach past the rectangle.
        EXPECT_EQ(view.size, 24u + 3u * 4u);
        view.data[0] = 0xA1;                     // pixel (2, 1)
        // Offset 24 + 8 + 3 = 35 is the last of the 36 bytes the lock covers.
        view.data[view.stride + 2 * 4 + 3] = 0xB2; // alpha of pixel (4, 2)
    }
    gpu::ComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK);
    const LockView view = Inspect(lock.Get());
    std::vector<BYTE> expected(view.size, 0);
    // Seen from the whole bitmap, the two bytes lie at 24 + 8 = 32 and 48 + 16 + 3 = 67; the rest
    // must still be zero.
    expected[1 * 24 + 2 * 4] = 0xA1;
    expected[2 * 24 + 4 * 4 + 3] = 0xB2;
    EXPECT_EQ(std::vector<BYTE>(view.data, view.data + view.size), expected);
}

TEST_F(ImagingBitmapTest, ThreeByteRowsArePaddedToFourBytes)
{
    gpu::ComPtr<IWICBitmap> bitmap;
    ASSERT_EQ(factory->CreateBitmap(5, 2, GUID_WICPixelFormat24bppBGR, WICBitmapCacheOnDemand, &bitmap), S_OK);
    gpu::ComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK);
    const LockView view = Inspect(lock.Get());
    // Five pixels of 3 bytes take 15, rounded up to 16. The size leaves out the padding of the
    // last row, giving 16 + 15 = 31.
    EXPECT_EQ(view.stride, 16u);
    EXPECT_EQ(view.size, 16u + 15u);
}

TEST_F(ImagingBitmapTest, WriteLockExcludesOtherLocksUntilReleased)
{
    const auto bitmap = CreatePbgraBitmap(2, 2);
    gpu::ComPtr<IWICBitmapLock> first, second, third;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &first), S_OK);
    // Readers may share the bitmap, but a writer needs it alone, so both read locks have to go
    // before the write lock succeeds.
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &second), S_OK);
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, &third), WINCODEC_ERR_ALREADYLOCKED);
    first.Reset();
    second.Reset();
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, &third), S_OK);
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &first), WINCODEC_ERR_ALREADYLOCKED);
    third.Reset();
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &first), S_OK);
}

TEST_F(ImagingBitmapTest, LockKeepsItsBytesAfterTheCallerReleasesTheBitmap)
{
    auto bitmap = CreatePbgraBitmap(3, 1);
    gpu::ComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, &lock), S_OK);
    // The lock alone now keeps the pixels alive; the write below goes to the last of the 12 bytes.
    bitmap.Reset();
    const LockView view = Inspect(lock.Get());
    view.data[view.size - 1] = 7;
    EXPECT_EQ(view.data[view.size - 1], 7);
}

// One lock request that must fail. PrintTo is a friend inside the struct so that the test
// framework finds it by argument type and prints the name.
struct LockCase {
    const char* name;
    friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
    WICRect rect;
    DWORD flags;
};

class ImagingBitmapLockRefusalTest : public ImagingBitmapTest, public testing::WithParamInterface<LockCase> {};

TEST_P(ImagingBitmapLockRefusalTest, RefusesWithInvalidArgument)
{
    // The rectangles in the case list are measured against this 4 by 3 size.
    const auto bitmap = CreatePbgraBitmap(4, 3);
    gpu::ComPtr<IWICBitmapLock> lock;
    EXPECT_EQ(bitmap->Lock(&GetParam().rect, GetParam().flags, &lock), E_INVALIDARG);
    EXPECT_FALSE(lock);
}

// Each case breaks one rule: 1 + 4 = 5 columns exceed 4, and 1 + 3 = 4 rows exceed 3. The flag
// cases use a full, valid rectangle, so only the flags can be the reason; an unknown bit is
// refused even beside a valid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagingBitmapLockRefusalTest,
    testing::Values(LockCase{"PastTheRightEdge", {1, 0, 4, 3}, WICBitmapLockRead},
                    LockCase{"PastTheBottom", {0, 1, 4, 3}, WICBitmapLockRead},
                    LockCase{"NegativeCorner", {-1, 0, 2, 2}, WICBitmapLockRead},
                    LockCase{"EmptyRectangle", {0, 0, 0, 3}, WICBitmapLockRead},
                    LockCase{"NoAccessFlag", {0, 0, 4, 3}, 0},
                    LockCase{"UnknownFlag", {0, 0, 4, 3}, WICBitmapLockRead | 0x8}),
    [](const auto& info) { return std::string(info.param.name); });

struct CreateCase {
    const char* name;
    friend void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }
    UINT width;
    UINT height;
    GUID format;
    WICBitmapCreateCacheOption option;
    HRESULT expected;
};

class ImagingBitmapCreateRefusalTest : public ImagingFactoryFixture, public testing::WithParamInterface<CreateCase> {};

TEST_P(ImagingBitmapCreateRefusalTest, FailsWithoutABitmap)
{
    const CreateCase& c = GetParam();
    gpu::ComPtr<IWICBitmap> bitmap;
    EXPECT_EQ(factory->CreateBitmap(c.width, c.height, c.format, c.option, &bitmap), c.expected);
    EXPECT_FALSE(bitmap);
}

// The last size is the smallest that no longer fits: 65536 * 4 * 16384 = 4,294,967,296 bytes, one
// more than a UINT can hold. The zero sizes are tried one side at a time, so each check is seen on
// its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagingBitmapCreateRefusalTest,
    testing::Values(
        CreateCase{"ZeroWidth", 0, 4, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, E_INVALIDARG},
        CreateCase{"ZeroHeight", 4, 0, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, E_INVALIDARG},
        CreateCase{"ContainerAsFormat", 4, 4, GUID_ContainerFormatPng, WICBitmapCacheOnDemand,
                   WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT},
        CreateCase{"UnknownCacheOption", 4, 4, GUID_WICPixelFormat32bppPBGRA, WICBitmapCreateCacheOption(7),
                   E_INVALIDARG},
        CreateCase{"BufferBeyondFourGigabytes", 65536, 16384, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                   WINCODEC_ERR_VALUEOVERFLOW}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory no application image lists is copied: rows of a padded source come out tight, the
// bitmap's padding zero, and a later change to the source does not show.
TEST_F(ImagingBitmapTest, BitmapFromMemoryCopiesRowsOfAnyStride)
{
    // Two rows of 10 bytes: 6 bytes of pixels and 4 of padding each.
    std::vector<BYTE> source(2 * 10);
    std::iota(source.begin(), source.end(), BYTE{1});
    gpu::ComPtr<IWICBitmap> bitmap;
    ASSERT_EQ(factory->CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, 10, UINT(source.size()), source.data(),
                                              &bitmap),
              S_OK);
    // Changed after the creation, so the 1 expected below proves that the bytes were copied.
    source[0] = 0xEE;
    gpu::ComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK);
    const LockView view = Inspect(lock.Get());
    // The bitmap pads its 6-byte rows to 8, whatever the source's stride. Its second row begins
    // with 11, the byte at source offset 10.
    EXPECT_EQ(view.stride, 8u);
    EXPECT_EQ(std::vector<BYTE>(view.data, view.data + view.stride + 6),
              (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 0, 0, 11, 12, 13, 14, 15, 16}));
}

struct FromMemoryCase {
    const char* name;
    friend void PrintTo(const FromMemoryCase& c, std::ostream* os) { *os << c.name; }
    UINT stride;
    UINT bufferSize;
    bool buffer;
};

class ImagingBitmapFromMemoryRefusalTest : public ImagingFactoryFixture,
                                           public testing::WithParamInterface<FromMemoryCase> {};

// Rows that would be read past the caller's buffer are refused before anything is read.
TEST_P(ImagingBitmapFromMemoryRefusalTest, RefusesWithInvalidArgument)
{
    const FromMemoryCase& c = GetParam();
    // The vector is larger than any size the cases declare, so the refusal has to come from the
    // declared size and not from the real one.
    std::vector<BYTE> source(64);
    gpu::ComPtr<IWICBitmap> bitmap;
    EXPECT_EQ(factory->CreateBitmapFromMemory(4, 3, GUID_WICPixelFormat32bppPBGRA, c.stride, c.bufferSize,
                                              c.buffer ? source.data() : nullptr, &bitmap),
              E_INVALIDARG);
    EXPECT_FALSE(bitmap);
}

// A row needs 4 * 4 = 16 bytes and three rows need 48. The cases are a stride of 12, a buffer one
// byte short at 47, and a null pointer with otherwise valid sizes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagingBitmapFromMemoryRefusalTest,
    testing::Values(FromMemoryCase{"StrideShorterThanARow", 12, 48, true},
                    FromMemoryCase{"BufferShorterThanTheRows", 16, 47, true},
                    FromMemoryCase{"NoBuffer", 16, 48, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The operation is the interface and method name under which the fault is injected, and the result
// is the code that call should then return.
struct FaultCase {
    const char* operation;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.operation; }
    HRESULT result;
};

class ImagingBitmapFaultTest : public ImagingBitmapTest, public testing::WithParamInterface<FaultCase> {
protected:
    // Runs the calls the application makes on a bitmap and returns the first failure.
    HRESULT CreateLockAndRead()
    {
        gpu::ComPtr<IWICBitmap> bitmap;
        // Each later step runs only if the ones before it succeeded, since after a failure the
        // bitmap or lock pointer would be null. The first error therefore reaches the caller
        // unchanged.
        HRESULT hr = factory->CreateBitmap(2, 2, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, &bitmap);
        UINT width = 0, height = 0, stride = 0, size = 0;
        BYTE* data = nullptr;
        gpu::ComPtr<IWICBitmapLock> lock;
        if (SUCCEEDED(hr))
            hr = bitmap->GetSize(&width, &height);
        if (SUCCEEDED(hr))
            hr = bitmap->Lock(nullptr, WICBitmapLockWrite, &lock);
        if (SUCCEEDED(hr))
            hr = lock->GetStride(&stride);
        if (SUCCEEDED(hr))
            hr = lock->GetDataPointer(&size, &data);
        return hr;
    }
};

TEST_P(ImagingBitmapFaultTest, InjectedFaultIsReturnedOnceThenTheCallWorks)
{
    gpu::InjectFault(GetParam().operation, GetParam().result);
    // The first run uses up the fault. The second has to pass every step, which also shows that
    // the failed run left no lock or fault behind.
    EXPECT_EQ(CreateLockAndRead(), GetParam().result);
    EXPECT_EQ(CreateLockAndRead(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ImagingBitmapFaultTest,
    testing::Values(FaultCase{"IWICImagingFactory::CreateBitmap", E_OUTOFMEMORY},
                    FaultCase{"IWICBitmap::GetSize", E_FAIL},
                    FaultCase{"IWICBitmap::Lock", WINCODEC_ERR_ALREADYLOCKED},
                    FaultCase{"IWICBitmapLock::GetStride", E_UNEXPECTED},
                    FaultCase{"IWICBitmapLock::GetDataPointer", E_POINTER}),
    [](const auto& info) {
        // Test names may not contain colons, so IWICBitmap::Lock becomes IWICBitmapLock.
        std::string name = info.param.operation;
        std::erase(name, ':');
        return name;
    });

} // namespace
