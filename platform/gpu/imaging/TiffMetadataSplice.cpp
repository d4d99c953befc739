/*
 * Joins two little-endian TIFF files so that the result has the large file's image and the small
 * file's extra tags, without holding the large file's pixels in memory. ReadFirstDirectory fetches
 * a file's entries through a reader callback. SpliceTiffMetadata takes both lists and returns a
 * head and a tail; the offsets it computes assume the order head, large file from byte 8 on, tail.
 * The small file stays whole at the front, so its own offsets remain valid, while the large file's
 * strip and tile offsets are shifted. An empty optional means the files cannot be joined this way.
 */
#include "platform/gpu/imaging/TiffMetadataSplice.h"

#include <algorithm>
#include <limits>

namespace gpu {
namespace {

// Byte order mark, the number 42 and the offset of the first directory. The large file's header is
// left out of the result, so this length is subtracted wherever its bytes are placed.
constexpr std::size_t HeaderBytes = 8;
constexpr std::size_t EntryBytes = 12;
// A value of up to this many bytes sits in the entry itself; a longer one is stored elsewhere and
// the entry holds its offset.
constexpr std::size_t InlineBytes = 4;
constexpr std::uint16_t ShortType = 3;
constexpr std::uint16_t LongType = 4;
constexpr std::uint16_t StripOffsets = 273;
constexpr std::uint16_t TileOffsets = 324;
// FreeOffsets, SubIFDs, JPEGInterchangeFormat, the Exif, GPS and interoperability directories:
// values that point into the file, which the splice cannot move.
constexpr std::uint16_t OtherPointerTags[] = {288, 330, 513, 34665, 34853, 40965};

// Size of one value of a TIFF field type. 0 marks an unknown type, whose length cannot be worked
// out, and ReadFirstDirectory gives up on it.
std::size_t TypeBytes(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11: case 13:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 0;
    }
}

// Assembled byte by byte, so neither the machine's byte order nor the alignment of the pointer
// matters: 0x2A, 0x00 gives 42.
std::uint32_t Get16(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8;
}

std::uint32_t Get32(const unsigned char* bytes)
{
    return Get16(bytes) | Get16(bytes + 2) << 16;
}

void Put16(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    bytes.push_back((unsigned char)(value));
    bytes.push_back((unsigned char)(value >> 8));
}

// Low half first, so 0x00012345 is stored as 45 23 01 00.
void Put32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// The strip or tile offsets of `entry` moved by `shift`, as LONG; nothing past 32 bits.
std::optional<TiffEntry> Moved(const TiffEntry& entry, std::uint64_t shift)
{
    if (entry.type != ShortType && entry.type != LongType)
        return std::nullopt;
    // Widened to LONG because a shifted SHORT may no longer fit: 65000 moved by 1000 is 66000,
    // above 65535.
    TiffEntry moved{entry.tag, LongType, entry.count, {}};
    moved.value.reserve(std::size_t(entry.count) * 4);
    for (std::size_t i = 0; i < entry.count; ++i) {
        // The sum is taken in 64 bits, so an offset past the 32-bit limit is seen below instead of
        // wrapping round.
        const std::uint64_t offset =
            (entry.type == ShortType ? Get16(&entry.value[i * 2]) : Get32(&entry.value[i * 4])) + shift;
        if (offset > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        Put32(moved.value, std::uint32_t(offset));
    }
    return moved;
}

// The large file's entries, its strips moved by `shift`, and the small file's whose tags it
// lacks, in ascending order of tags as a directory lists them.
std::optional<std::vector<TiffEntry>> MergedEntries(
    const std::vector<TiffEntry>& smallEntries, const std::vector<TiffEntry>& largeEntries, std::uint64_t shift)
{
    std::vector<TiffEntry> entries;
    for (const TiffEntry& entry : largeEntries) {
        // Checked for the large file alone: such pointers in the small file still hold, as its
        // bytes do not move.
        if (std::find(std::begin(OtherPointerTags), std::end(OtherPointerTags), entry.tag) != std::end(OtherPointerTags))
            return std::nullopt;
        if (entry.tag != StripOffsets && entry.tag != TileOffsets) {
            entries.push_back(entry);
            continue;
        }
        std::optional<TiffEntry> moved = Moved(entry, shift);
        if (!moved)
            return std::nullopt;
        entries.push_back(std::move(*moved));
    }
    for (const TiffEntry& entry : smallEntries) {
        const auto sameTag = [&entry](const TiffEntry& large) { return large.tag == entry.tag; };
        // For a tag both files have, the large file's entry stands, since it describes the pixels
        // that are kept.
        if (std::none_of(largeEntries.begin(), largeEntries.end(), sameTag))
            entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    return entries;
}

// A directory at `at` listing `entries`, with no next directory, its longer values behind it.
std::vector<unsigned char> Directory(const std::vector<TiffEntry>& entries, std::uint64_t at)
{
    std::vector<unsigned char> fields, values;
    Put16(fields, std::uint32_t(entries.size()));
    // Where the longer values begin: after the 2-byte count, the entries and the 4-byte link to a
    // next directory. Ten entries at 1000 give 1000 + 2 + 120 + 4 = 1126.
    const std::uint64_t valuesAt = at + 2 + entries.size() * EntryBytes + 4;
    for (const TiffEntry& entry : entries) {
        Put16(fields, entry.tag);
        Put16(fields, entry.type);
        Put32(fields, entry.count);
        if (entry.value.size() <= InlineBytes) {
            fields.insert(fields.end(), entry.value.begin(), entry.value.end());
            // Short values are filled up with zeros to the full 4 bytes, so each entry keeps its
            // 12 bytes.
            fields.resize(fields.size() + InlineBytes - entry.value.size());
            continue;
        }
        Put32(fields, std::uint32_t(valuesAt + values.size()));
        values.insert(values.end(), entry.value.begin(), entry.value.end());
        values.resize(values.size() + values.size() % 2); // values start on a word boundary
    }
    Put32(fields, 0);
    fields.insert(fields.end(), values.begin(), values.end());
    return fields;
}

} // namespace

// Returns the entries with their values fetched, wherever these lay in the file. The reader must
// deliver exactly the number of bytes asked for when it succeeds, as the code indexes them
// unchecked.
std::optional<std::vector<TiffEntry>> ReadFirstDirectory(const TiffReader& read)
{
    std::vector<unsigned char> header, countBytes, fields;
    // Big-endian files, which start with MM, and BigTIFF files, which have 43 here, are refused.
    if (!read(0, HeaderBytes, header) || header[0] != 'I' || header[1] != 'I' || Get16(&header[2]) != 42)
        return std::nullopt;
    const std::uint32_t at = Get32(&header[4]);
    if (!read(at, 2, countBytes))
        return std::nullopt;
    const std::size_t count = Get16(countBytes.data());
    if (!read(std::uint64_t(at) + 2, count * EntryBytes, fields))
        return std::nullopt;
    std::vector<TiffEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* field = &fields[i * EntryBytes];
        TiffEntry entry{std::uint16_t(Get16(field)), std::uint16_t(Get16(field + 2)), Get32(field + 4), {}};
        // In 64 bits, since a count near the 32-bit limit times 8 would overflow 32.
        const std::uint64_t size = std::uint64_t(TypeBytes(entry.type)) * entry.count;
        if (TypeBytes(entry.type) == 0)
            return std::nullopt;
        // Two SHORTs fill the 4 bytes at field + 8 exactly; three need 6 bytes, so the field is
        // read as an offset to them.
        if (size <= InlineBytes)
            entry.value.assign(field + 8, field + 8 + size);
        else if (size > std::numeric_limits<std::uint32_t>::max() || !read(Get32(field + 8), std::size_t(size), entry.value))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Each entry list must come from its own file, and largeBytes is the large file's full size,
// header included.
std::optional<TiffSplice> SpliceTiffMetadata(std::vector<unsigned char> small, const std::vector<TiffEntry>& smallEntries,
                                             const std::vector<TiffEntry>& largeEntries, std::uint64_t largeBytes)
{
    if (small.size() < HeaderBytes || largeBytes < HeaderBytes)
        return std::nullopt;
    // An even length makes the shift even, so strips on a word boundary stay on one.
    small.resize(small.size() + small.size() % 2);
    // The large file's byte 8 lands right behind the small file: with 302 bytes in front the shift
    // is 294, and a strip at 8 moves to 302.
    const std::optional<std::vector<TiffEntry>> entries = MergedEntries(smallEntries, largeEntries, small.size() - HeaderBytes);
    if (!entries)
        return std::nullopt;
    const std::uint64_t imageEnd = small.size() + largeBytes - HeaderBytes;
    TiffSplice splice;
    // One zero byte if the image data ends at an odd offset, so the directory starts on a word
    // boundary. With 302 and 10001 bytes the end is 10295 and the directory goes to 10296.
    splice.tail.resize(imageEnd % 2);
    const std::uint64_t directoryAt = imageEnd + splice.tail.size();
    const std::vector<unsigned char> directory = Directory(*entries, directoryAt);
    // The directory is the last thing in the file, so this one test covers its own offset and
    // those of its values, which Directory cut to 32 bits.
    if (directoryAt + directory.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    splice.tail.insert(splice.tail.end(), directory.begin(), directory.end());
    std::vector<unsigned char> offset;
    Put32(offset, std::uint32_t(directoryAt));
    std::copy(offset.begin(), offset.end(), small.begin() + 4); // the header's first directory
    splice.head = std::move(small);
    return splice;
}

} // namespace gpu
