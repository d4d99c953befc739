#pragma once
// A zip archive of stored (uncompressed) entries written front to back: each entry's local
// header, its bytes, and at the end the central directory. Enough for the OpenRaster
// container, whose entries are PNG files (compressed already) and whose first entry must be
// stored. No entry or archive may pass 4 GiB (no zip64).

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace gpu {

class ImagingZipWriter {
public:
    explicit ImagingZipWriter(std::FILE* file);

    // Appends entry `name` (ASCII, '/' between folders) holding `bytes`. False when a write
    // fails or the archive would pass 4 GiB.
    bool Add(const std::string& name, std::span<const std::uint8_t> bytes);
    // Writes the central directory; the archive is complete when this succeeds.
    bool Finish();

private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset;
    };

    bool Write(const std::vector<std::uint8_t>& bytes);

    std::FILE* const file;
    std::uint64_t written = 0;
    std::vector<Entry> entries;
};

} // namespace gpu
