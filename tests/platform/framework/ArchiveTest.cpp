/*
 * Checks the byte format a storing archive produces and what a loading archive makes of the same
 * bytes, of wide strings and of damaged input. Store runs a callback against an archive over a
 * memory buffer and returns the bytes, which the tests compare with hand-written ones and hand to
 * a Loader to read back. The failure table instead works on a real file, so that the thrown
 * exception can be compared by cause, system error and file name. The last tests look at the
 * device side: when a refused write is reported, and how many writes the device receives.
 */
#include "platform/framework/Archive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>

namespace {

using Cause = fw::ArchiveException::Cause;

QByteArray Bytes(std::initializer_list<uint8_t> values)
{
    QByteArray bytes;
    for (const uint8_t value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// The archive collects what is written, so Close has to run before the buffer's bytes are
// returned; without it the result could lack the last values. An exception from the callback
// passes through to the test.
QByteArray Store(const std::function<void(fw::Archive&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fw::Archive archive(buffer, fw::Archive::Mode::Store, "stored.fotoweld");
    write(archive);
    archive.Close();
    return bytes;
}

// A loading archive over a copy of `bytes`.
class Loader {
public:
    // The parameter hides the member of the same name, so this-> is needed to make the buffer
    // point at the loader's own copy. Pointing it at the parameter would leave it reading the
    // caller's array, which may be a temporary.
    explicit Loader(const QByteArray& bytes) : bytes(bytes), buffer(&this->bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }
    fw::Archive archive{buffer, fw::Archive::Mode::Load, "loaded.fotoweld"};
    bool AtEnd() const { return buffer.atEnd(); }

private:
    QByteArray bytes;
    QBuffer buffer;
};

TEST(ArchiveTest, EmptyProjectIsFourteenZeroBytes)
{
    // An empty string takes one zero byte, its length, and a uint32_t takes four: 1 + 4 + 1 + 4 +
    // 4 = 14.
    const QByteArray bytes = Store([](fw::Archive& archive) {
        archive.WriteString("");
        archive << uint32_t(0);
        archive.WriteString("");
        archive << uint32_t(0) << uint32_t(0);
    });
    EXPECT_EQ(bytes, QByteArray(14, '\0'));
}

TEST(ArchiveTest, ValuesAreLittleEndianAndReadBack)
{
    const QByteArray bytes = Store([](fw::Archive& archive) {
        archive << uint8_t(0x7F) << int8_t(-2) << uint16_t(0x1234) << int16_t(-3) << uint32_t(0x89ABCDEF)
                << int32_t(-4) << uint64_t(0x0123456789ABCDEF) << int64_t(-5) << 1.5f;
    });
    // Values follow each other without padding or type marks: 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 =
    // 34 bytes. Negative numbers are in two's complement, so -3 as int16_t is FFFD, stored as FD
    // FF. 1.5f has the bits 3FC00000 and ends the row as 00 00 C0 3F.
    EXPECT_EQ(bytes, Bytes({0x7F, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFC, 0xFF, 0xFF, 0xFF,
                            0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F}));

    Loader loader(bytes);
    uint8_t u8;
    int8_t i8;
    uint16_t u16;
    int16_t i16;
    uint32_t u32;
    int32_t i32;
    uint64_t u64;
    int64_t i64;
    float f;
    loader.archive >> u8 >> i8 >> u16 >> i16 >> u32 >> i32 >> u64 >> i64 >> f;
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    EXPECT_EQ(i32, -4);
    EXPECT_EQ(u64, 0x0123456789ABCDEFu);
    EXPECT_EQ(i64, -5);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(loader.AtEnd());
}

struct PrefixCase {
    const char* name;
    // GoogleTest finds this friend through the argument's type and prints the case by its name
    // rather than dumping its raw bytes.
    friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }
    size_t length;
    QByteArray prefix;
};

class ArchiveStringPrefixTest : public testing::TestWithParam<PrefixCase> {};

TEST_P(ArchiveStringPrefixTest, PrefixThenBytesAndReadBack)
{
    std::string text(GetParam().length, 'x');
    // A different last character makes a copy that is one byte short or shifted compare unequal.
    // back() must not be called on an empty string, hence the test for the length 0 case.
    if (!text.empty())
        text.back() = 'y';
    const QByteArray bytes = Store([&](fw::Archive& archive) { archive.WriteString(text); });

    EXPECT_EQ(bytes.left(GetParam().prefix.size()), GetParam().prefix);
    EXPECT_EQ(static_cast<size_t>(bytes.size()), GetParam().prefix.size() + text.size());
    Loader loader(bytes);
    EXPECT_EQ(loader.archive.ReadString(), text);
    EXPECT_TRUE(loader.AtEnd());
}

// The cases sit on both sides of each change of prefix size. Up to 254 the length is one byte;
// from 255 an FF comes first and 16 bits follow, so 300 = 0x012C gives FF 2C 01. The 16-bit form
// ends at 65533, because FFFE there marks a wide string and FFFF announces a longer length. So
// 65534 is written as FF, FF FF and then the 32 bits FE FF 00 00.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringPrefixTest,
    testing::Values(PrefixCase{"Empty", 0, Bytes({0x00})},
                    PrefixCase{"LongestOneByte", 254, Bytes({0xFE})},
                    PrefixCase{"ShortestTwoByte", 255, Bytes({0xFF, 0xFF, 0x00})},
                    PrefixCase{"Path300", 300, Bytes({0xFF, 0x2C, 0x01})},
                    PrefixCase{"LongestTwoByte", 65533, Bytes({0xFF, 0xFD, 0xFF})},
                    PrefixCase{"ShortestFourByte", 65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return info.param.name; });

TEST(ArchiveTest, Utf8PathIsWrittenAsItsBytes)
{
    const std::string path = "/home/anna/Fotos/Bl\xC3\xBC" "te.jpg";
    const QByteArray bytes = Store([&](fw::Archive& archive) { archive.WriteString(path); });
    // The length counts bytes, not characters: the two bytes of the umlaut count as two, which
    // makes 27 for this path and still fits the one-byte prefix.
    EXPECT_EQ(bytes, QByteArray(1, static_cast<char>(path.size())) + QByteArray::fromStdString(path));
}

TEST(ArchiveTest, WideStringIsReadAsUtf8)
{
    // "Ä€" and U+1F600 (a surrogate pair): four UTF-16 code units.
    Loader shortPrefix(Bytes({0xFF, 0xFE, 0xFF, 0x04, 0xC4, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
    // FF FE FF marks a wide string and 04 counts UTF-16 units, not characters or bytes. The pair
    // D83D DE00 must be joined into one code point before it is encoded, giving 2 + 3 + 4 = 9
    // bytes of UTF-8.
    EXPECT_EQ(shortPrefix.archive.ReadString(), "\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80");

    // After the wide marker the count follows the same prefix rules as a narrow length: 300 does
    // not fit one byte, so it is FF 2C 01, with 600 bytes of text behind it.
    QByteArray wide300 = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    for (int i = 0; i < 300; ++i)
        wide300 += Bytes({'a', 0x00});
    Loader longPrefix(wide300);
    EXPECT_EQ(longPrefix.archive.ReadString(), std::string(300, 'a'));
    EXPECT_TRUE(longPrefix.AtEnd());
}

struct ErrorCase {
    const char* name;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
    fw::Archive::Mode mode;
    QByteArray content; // what a loading archive reads
    std::function<void(fw::Archive&)> operation;
    Cause cause;
    HRESULT systemError;
};

class ArchiveErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ArchiveErrorTest, ThrowsWithCauseAndFileName)
{
    const ErrorCase& errorCase = GetParam();
    QTemporaryDir folder;
    const QString fileName = folder.filePath("project.fotoweld");
    QFile file(fileName);
    if (errorCase.mode == fw::Archive::Mode::Load) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(errorCase.content);
        file.close();
    }
    ASSERT_TRUE(file.open(errorCase.mode == fw::Archive::Mode::Load ? QIODevice::ReadOnly : QIODevice::WriteOnly));
    fw::Archive archive(file, errorCase.mode, fileName);

    // The exception is copied out of the handler, so an operation that throws nothing fails at the
    // has_value check instead of passing unnoticed.
    std::optional<fw::ArchiveException> thrown;
    try {
        errorCase.operation(archive);
    } catch (const fw::ArchiveException& exception) {
        thrown = exception;
    }
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->GetCause(), errorCase.cause);
    EXPECT_EQ(thrown->GetSystemError(), errorCase.systemError);
    EXPECT_EQ(thrown->GetFileName(), fileName);
}

void ReadNumber(fw::Archive& archive)
{
    uint32_t value;
    archive >> value;
}
void ReadText(fw::Archive& archive) { archive.ReadString(); }

using Mode = fw::Archive::Mode;

// The huge lengths announce far more than the file holds and must end as EndOfFile. HugeLength64
// steps through the 16-bit and 32-bit escapes to 0x7FFFFFFFFFFFFFFF. HugeWideLength counts
// 0x40000000 units, so 0x80000000 bytes. In the overflow case the count is 0x8000000000000000,
// which doubled would wrap to 0 in 64 bits and look like an empty string; it has to be reported as
// an arithmetic overflow. The last four cases use an archive against its mode.
INSTANTIATE_TEST_SUITE_P(
    Failures, ArchiveErrorTest,
    testing::Values(
        ErrorCase{"NumberPastEnd", Mode::Load, Bytes({0x01, 0x02}), ReadNumber, Cause::EndOfFile, S_OK},
        ErrorCase{"StringCutShort", Mode::Load, Bytes({0x05, 'a', 'b'}), ReadText, Cause::EndOfFile, S_OK},
        ErrorCase{"PrefixCutShort", Mode::Load, Bytes({0xFF, 0xFF}), ReadText, Cause::EndOfFile, S_OK},
        ErrorCase{"HugeLength32", Mode::Load, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a'}), ReadText,
                  Cause::EndOfFile, S_OK},
        ErrorCase{"HugeLength64", Mode::Load,
                  Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
                  ReadText, Cause::EndOfFile, S_OK},
        ErrorCase{"HugeWideLength", Mode::Load, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}),
                  ReadText, Cause::EndOfFile, S_OK},
        ErrorCase{"WideLengthOverflowsWhenDoubled", Mode::Load,
                  Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x80}),
                  ReadText, Cause::System, HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW)},
        ErrorCase{"WriteWhileLoading", Mode::Load, QByteArray(),
                  [](fw::Archive& archive) { archive << uint32_t(1); }, Cause::ReadOnly, S_OK},
        ErrorCase{"WriteStringWhileLoading", Mode::Load, QByteArray(),
                  [](fw::Archive& archive) { archive.WriteString("a"); }, Cause::ReadOnly, S_OK},
        ErrorCase{"ReadWhileStoring", Mode::Store, QByteArray(), ReadNumber, Cause::WriteOnly, S_OK},
        ErrorCase{"ReadStringWhileStoring", Mode::Store, QByteArray(), ReadText, Cause::WriteOnly, S_OK}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ArchiveTest, DeviceRefusingTheBytesIsAWriteFault)
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    fw::Archive archive(readOnly, fw::Archive::Mode::Store, "full.fotoweld");
    // This stands outside the try block on purpose of the check: the value is only collected here,
    // and the device's refusal comes out when Close passes the bytes on.
    archive << 1.0f;
    try {
        archive.Close();
        FAIL() << "no exception";
    } catch (const fw::ArchiveException& exception) {
        EXPECT_EQ(exception.GetSystemError(), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
    }
}

// Counts what reaches the device, to show that values are collected first.
class CountingDevice : public QIODevice {
public:
    int writes = 0;
    qint64 bytesWritten = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        ++writes;
        bytesWritten += length;
        return length;
    }
};

TEST(ArchiveTest, WritesReachTheDeviceInBlocks)
{
    CountingDevice device;
    // Unbuffered keeps buffering by QIODevice itself out of the count, so that the collecting seen
    // here is the archive's own.
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    {
        // No Close is called: leaving the inner scope destroys the archive, and that has to
        // deliver the remaining values before the counters are read. 10000 floats of 4 bytes make
        // the 40000.
        fw::Archive archive(device, fw::Archive::Mode::Store, "counted.fotoweld");
        for (int i = 0; i < 10000; ++i)
            archive << float(i);
    }
    EXPECT_EQ(device.bytesWritten, 40000);
    EXPECT_LE(device.writes, 2);
}

} // namespace
