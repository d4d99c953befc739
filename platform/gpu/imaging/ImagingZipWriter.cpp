#include "platform/gpu/imaging/ImagingZipWriter.h"

#include <zlib.h>

#include <limits>

namespace gpu {
namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndSignature = 0x06054B50;
// Version 1.0 of the format is enough for stored entries; made by it on MS-DOS attributes.
constexpr std::uint16_t VersionNeeded = 10;
constexpr std::uint16_t VersionMadeBy = 20;
constexpr std::uint16_t Stored = 0;
// MS-DOS date of 1 January 1980, the format's earliest: archives of the same pixels are the
// same bytes.
constexpr std::uint16_t DosTime = 0;
constexpr std::uint16_t DosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint64_t Largest = std::numeric_limits<std::uint32_t>::max();

class LittleEndian {
public:
    LittleEndian& U16(std::uint16_t value) { return Put(value, 2); }
    LittleEndian& U32(std::uint32_t value) { return Put(value, 4); }
    LittleEndian& Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

private:
    LittleEndian& Put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i, value >>= 8)
            bytes.push_back(std::uint8_t(value));
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

// The fields local and central headers share: version needed, flags, method, time, date,
// CRC, both sizes and the name's length.
void PutCommonFields(LittleEndian& header, std::uint32_t crc, std::uint32_t size, std::size_t nameLength)
{
    header.U16(VersionNeeded).U16(0).U16(Stored).U16(DosTime).U16(DosDate).U32(crc).U32(size).U32(size);
    header.U16(std::uint16_t(nameLength));
}

} // namespace

ImagingZipWriter::ImagingZipWriter(std::FILE* file) : file(file)
{
}

bool ImagingZipWriter::Write(const std::vector<std::uint8_t>& bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    written += bytes.size();
    return true;
}

bool ImagingZipWriter::Add(const std::string& name, std::span<const std::uint8_t> bytes)
{
    if (written + bytes.size() + name.size() + 30 > Largest || name.size() > 0xFFFF)
        return false;
    const Entry entry{name, std::uint32_t(crc32_z(0, bytes.data(), bytes.size())), std::uint32_t(bytes.size()),
        std::uint32_t(written)};
    LittleEndian header;
    header.U32(LocalHeaderSignature);
    PutCommonFields(header, entry.crc, entry.size, name.size());
    header.U16(0).Text(name); // no extra field
    if (!Write(header.Bytes()) || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    written += bytes.size();
    entries.push_back(entry);
    return true;
}

bool ImagingZipWriter::Finish()
{
    const std::uint64_t directoryStart = written;
    for (const Entry& entry : entries) {
        LittleEndian header;
        header.U32(CentralHeaderSignature).U16(VersionMadeBy);
        PutCommonFields(header, entry.crc, entry.size, entry.name.size());
        // Extra field, comment, disk, internal and external attributes, the local header.
        header.U16(0).U16(0).U16(0).U16(0).U32(0).U32(entry.offset).Text(entry.name);
        if (!Write(header.Bytes()))
            return false;
    }
    const std::uint64_t directoryBytes = written - directoryStart;
    if (written > Largest || entries.size() > 0xFFFF)
        return false;
    LittleEndian end;
    end.U32(EndSignature).U16(0).U16(0).U16(std::uint16_t(entries.size())).U16(std::uint16_t(entries.size()));
    end.U32(std::uint32_t(directoryBytes)).U32(std::uint32_t(directoryStart)).U16(0);
    return Write(end.Bytes());
}

} // namespace gpu
