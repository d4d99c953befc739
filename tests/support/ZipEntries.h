#pragma once
// The entries of a zip archive of stored entries, read back through its central directory
// and each entry's local header, as an unzipping program reads them.

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
    std::string name;
    std::uint16_t method = 0;    // 0: stored
    std::uint32_t localOffset = 0;
    QByteArray bytes;            // the entry's bytes as the local header places them
    bool crcMatches = false;
};

inline std::uint32_t ZipNumber(const QByteArray& zip, qsizetype at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(zip[at + i]);
    return value;
}

// The entries in the central directory's order; empty when the archive is damaged.
inline std::vector<ZipEntry> ReadZipEntries(const QByteArray& zip)
{
    constexpr qsizetype EndBytes = 22;
    if (zip.size() < EndBytes || ZipNumber(zip, zip.size() - EndBytes, 4) != 0x06054B50)
        return {};
    const qsizetype end = zip.size() - EndBytes;
    const std::uint32_t count = ZipNumber(zip, end + 10, 2);
    qsizetype at = ZipNumber(zip, end + 16, 4);
    std::vector<ZipEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || ZipNumber(zip, at, 4) != 0x02014B50)
            return {};
        ZipEntry entry;
        entry.method = std::uint16_t(ZipNumber(zip, at + 10, 2));
        const std::uint32_t crc = ZipNumber(zip, at + 16, 4);
        const std::uint32_t size = ZipNumber(zip, at + 20, 4);
        const std::uint32_t nameLength = ZipNumber(zip, at + 28, 2);
        const std::uint32_t extraLength = ZipNumber(zip, at + 30, 2);
        const std::uint32_t commentLength = ZipNumber(zip, at + 32, 2);
        entry.localOffset = ZipNumber(zip, at + 42, 4);
        entry.name = zip.mid(at + 46, nameLength).toStdString();
        const qsizetype local = entry.localOffset;
        if (local + 30 > zip.size() || ZipNumber(zip, local, 4) != 0x04034B50)
            return {};
        const qsizetype data = local + 30 + ZipNumber(zip, local + 26, 2) + ZipNumber(zip, local + 28, 2);
        entry.bytes = zip.mid(data, size);
        entry.crcMatches = crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.constData()), uInt(entry.bytes.size())) == crc;
        entries.push_back(entry);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

inline const ZipEntry* FindZipEntry(const std::vector<ZipEntry>& entries, const std::string& name)
{
    for (const ZipEntry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace testsupport
