#pragma once
// The length prefix of an archive string, read by fw::Archive and by the project file check
// that walks a file's bytes before any archive loads them.
//
// A length n is one byte below 0xFF; or 0xFF then 16 bits below 0xFFFF; or 0xFF, 0xFFFF then
// 32 bits below 0xFFFFFFFF; or 0xFF, 0xFFFF, 0xFFFFFFFF then 64 bits (all little-endian).
// 0xFF followed by the 16-bit 0xFFFE marks a string of 16-bit code units instead: a prefix of
// the same form follows, in which 0xFFFE is a plain length, counting the code units.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fw {

// After the first byte, each wider field's all-ones value announces the next wider one.
inline constexpr std::uint8_t StringLengthEscape8 = 0xFF;
inline constexpr std::uint16_t StringLengthEscape16 = 0xFFFF;
inline constexpr std::uint32_t StringLengthEscape32 = 0xFFFFFFFF;
// Marks a string of 16-bit code units, in place of a 16-bit length.
inline constexpr std::uint16_t WideStringMark = 0xFFFE;

struct ArchiveStringLength {
    std::uint64_t length = 0; // bytes, or 16-bit code units when wide
    bool wide = false;
};

namespace archive_string_detail {

// One length of the prefix's form into `value`. Where `markAllowed`, a 16-bit WideStringMark
// ends it with `marked` set.
template <typename ReadField>
bool ReadLength(ReadField& readField, bool markAllowed, std::uint64_t& value, bool& marked)
{
    marked = false;
    if (!readField(std::size_t{1}, value))
        return false;
    if (value < StringLengthEscape8)
        return true;
    if (!readField(std::size_t{2}, value))
        return false;
    if (markAllowed && value == WideStringMark) {
        marked = true;
        return true;
    }
    if (value < StringLengthEscape16)
        return true;
    if (!readField(std::size_t{4}, value))
        return false;
    if (value < StringLengthEscape32)
        return true;
    return readField(std::size_t{8}, value);
}

} // namespace archive_string_detail

// Reads one prefix through `readField(byteCount, value)`, which reads a little-endian unsigned
// field of 1, 2, 4 or 8 bytes into `value` and returns false when those bytes are not there.
// Nothing when a field was not there.
template <typename ReadField>
std::optional<ArchiveStringLength> ReadArchiveStringLength(ReadField readField)
{
    ArchiveStringLength prefix;
    if (!archive_string_detail::ReadLength(readField, true, prefix.length, prefix.wide))
        return std::nullopt;
    bool marked = false;
    if (prefix.wide && !archive_string_detail::ReadLength(readField, false, prefix.length, marked))
        return std::nullopt;
    return prefix;
}

} // namespace fw
