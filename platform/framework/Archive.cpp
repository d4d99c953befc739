/*
 * Turns integers, floats and strings into little-endian bytes on a QIODevice and back. Stored
 * values go through WriteValue to WriteBytes, which gathers them in writeBuffer until the next one
 * would not fit; loaded values come straight from the device through ReadBytes, without a buffer
 * of the archive's own. Both check the mode first, so a call in the wrong direction throws before
 * a byte moves. Strings carry a length of variable width in front, and loading compares it with
 * what the device still holds before allocating.
 */
#include "platform/framework/Archive.h"

#include "platform/framework/ArchiveStringLength.h"

#include <QtEndian>

#include <bit>
#include <new>
#include <stdexcept>

namespace fw {
namespace {

// Bytes collected before they are handed to the device in one write.
constexpr size_t WriteBufferSize = 64 * 1024;

} // namespace

Archive::Archive(QIODevice& device, Mode mode, QString fileName)
    : device(device), mode(mode), fileName(std::move(fileName))
{
    if (IsStoring())
        writeBuffer.reserve(WriteBufferSize);
}

Archive::~Archive()
{
    // An exception that left the destructor would end the program.
    try {
        Flush();
    } catch (const ArchiveException&) {
        // Whoever needs to know calls Close() first.
    }
}

void Archive::Flush()
{
    if (writeBuffer.empty())
        return;
    // write() gives -1 on error and may take fewer bytes than offered; both differ from the size
    // and count as failure.
    const qint64 written = device.write(writeBuffer.data(), static_cast<qint64>(writeBuffer.size()));
    const bool complete = written == static_cast<qint64>(writeBuffer.size());
    // Cleared before the result is judged: after a failed write the destructor's Flush() finds
    // nothing and cannot send the same bytes twice.
    writeBuffer.clear();
    if (!complete)
        throw ArchiveException(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), fileName);
}

void Archive::WriteBytes(const void* data, size_t count)
{
    if (!IsStoring())
        throw ArchiveException(ArchiveException::Cause::ReadOnly, fileName);
    const char* bytes = static_cast<const char*>(data);
    // With 65,530 bytes held, a 4-byte value still fits (65,534); the next would make 65,538, so
    // the buffer goes out first. Exactly 65,536 is allowed and waits for the next write.
    if (writeBuffer.size() + count > WriteBufferSize) {
        Flush();
        // A block larger than the whole buffer goes out on its own, after the earlier bytes, which
        // keeps the file in call order.
        if (count > WriteBufferSize) {
            writeBuffer.assign(bytes, bytes + count);
            Flush();
            return;
        }
    }
    writeBuffer.insert(writeBuffer.end(), bytes, bytes + count);
}

void Archive::ReadBytes(void* data, size_t count)
{
    if (!IsLoading())
        throw ArchiveException(ArchiveException::Cause::WriteOnly, fileName);
    if (device.read(static_cast<char*>(data), static_cast<qint64>(count)) != static_cast<qint64>(count))
        throw ArchiveException(ArchiveException::Cause::EndOfFile, fileName);
}

template <typename T>
void Archive::WriteValue(T value)
{
    const T littleEndian = qToLittleEndian(value);
    WriteBytes(&littleEndian, sizeof littleEndian);
}

template <typename T>
T Archive::ReadValue()
{
    T littleEndian;
    ReadBytes(&littleEndian, sizeof littleEndian);
    return qFromLittleEndian(littleEndian);
}

Archive& Archive::operator<<(uint8_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(int8_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(uint16_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(int16_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(uint32_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(int32_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(uint64_t value) { WriteValue(value); return *this; }
Archive& Archive::operator<<(int64_t value) { WriteValue(value); return *this; }
// Byte swapping works on integers, so the float travels as its bit pattern: 1.0f is 0x3F800000,
// stored as 00 00 80 3F.
Archive& Archive::operator<<(float value) { WriteValue(std::bit_cast<uint32_t>(value)); return *this; }

Archive& Archive::operator>>(uint8_t& value) { value = ReadValue<uint8_t>(); return *this; }
Archive& Archive::operator>>(int8_t& value) { value = ReadValue<int8_t>(); return *this; }
Archive& Archive::operator>>(uint16_t& value) { value = ReadValue<uint16_t>(); return *this; }
Archive& Archive::operator>>(int16_t& value) { value = ReadValue<int16_t>(); return *this; }
Archive& Archive::operator>>(uint32_t& value) { value = ReadValue<uint32_t>(); return *this; }
Archive& Archive::operator>>(int32_t& value) { value = ReadValue<int32_t>(); return *this; }
Archive& Archive::operator>>(uint64_t& value) { value = ReadValue<uint64_t>(); return *this; }
Archive& Archive::operator>>(int64_t& value) { value = ReadValue<int64_t>(); return *this; }
Archive& Archive::operator>>(float& value) { value = std::bit_cast<float>(ReadValue<uint32_t>()); return *this; }

void Archive::WriteString(const std::string& text)
{
    WriteStringLength(text.size());
    WriteBytes(text.data(), text.size());
}

void Archive::WriteStringLength(uint64_t length)
{
    // Examples: 254 is FE; 300 is FF 2C 01; 65,534 is FF FF FF FE FF 00 00, as the shorter FF FE
    // FF would read as the wide mark.
    if (length < StringLengthEscape8) {
        WriteValue(static_cast<uint8_t>(length));
        return;
    }
    // WriteValue takes the field width from the constant's type, so the types of the escape
    // constants are part of the file layout.
    WriteValue(StringLengthEscape8);
    // 0xFFFE is the wide-string mark, so 16-bit lengths stop below it.
    if (length < WideStringMark) {
        WriteValue(static_cast<uint16_t>(length));
        return;
    }
    WriteValue(StringLengthEscape16);
    if (length < StringLengthEscape32) {
        WriteValue(static_cast<uint32_t>(length));
        return;
    }
    WriteValue(StringLengthEscape32);
    WriteValue(length);
}

// `byteCount` must not exceed 8, the size of the local array. Bytes 2C 01 give 0x2C | 0x01 << 8 =
// 300 on a host of either byte order.
uint64_t Archive::ReadUnsigned(size_t byteCount)
{
    unsigned char bytes[sizeof(uint64_t)] = {};
    ReadBytes(bytes, byteCount);
    uint64_t value = 0;
    for (size_t i = 0; i < byteCount; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

std::string Archive::ReadString()
{
    // A field past the end throws, so the prefix is always there.
    const ArchiveStringLength prefix = *ReadArchiveStringLength([this](size_t byteCount, uint64_t& value) {
        value = ReadUnsigned(byteCount);
        return true;
    });
    const uint64_t length = prefix.length;
    if (!prefix.wide)
        return ReadCharacters(length);
    // The length counts 16-bit units and is doubled below. Without this limit 2^63 units would
    // wrap to 0 bytes and pass the check against the bytes left.
    if (length > UINT64_MAX / 2)
        throw ArchiveException(HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), fileName);
    const std::string bytes = ReadCharacters(length * 2);
    std::u16string units(static_cast<size_t>(length), u'\0');
    qFromLittleEndian<quint16>(bytes.data(), static_cast<qsizetype>(length), units.data());
    return QString::fromStdU16String(units).toStdString();
}

std::string Archive::ReadCharacters(uint64_t byteCount)
{
    // Comes before the resize, so a damaged prefix that claims gigabytes ends as EndOfFile and not
    // as a huge allocation.
    RequireBytesLeft(byteCount);
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(byteCount));
    } catch (const std::bad_alloc&) {
        throw ArchiveException(E_OUTOFMEMORY, fileName);
    } catch (const std::length_error&) {
        throw ArchiveException(E_OUTOFMEMORY, fileName);
    }
    ReadBytes(bytes.data(), bytes.size());
    return bytes;
}

void Archive::RequireBytesLeft(uint64_t byteCount)
{
    if (!IsLoading())
        throw ArchiveException(ArchiveException::Cause::WriteOnly, fileName);
    const qint64 left = device.bytesAvailable();
    // The sign is tested first, because a negative count cast to unsigned would look like plenty
    // of bytes.
    if (left < 0 || byteCount > static_cast<uint64_t>(left))
        throw ArchiveException(ArchiveException::Cause::EndOfFile, fileName);
}

} // namespace fw
