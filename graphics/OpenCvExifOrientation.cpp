#include "graphics/OpenCvExifOrientation.h"

#include <opencv2/core.hpp>

#include <optional>
#include <utility>

namespace {

using Bytes = std::span<const std::uint8_t>;

// IFD0 of an EXIF block read as OpenCV's ExifReader reads it, faults included: any byte order
// but "II" is big-endian, the value of every tag it knows is read, and the first value that
// lies outside the block ends the directory, keeping the entries before it. The first
// orientation entry counts, whatever its type.
class OpenCvExifDirectory {
public:
    explicit OpenCvExifDirectory(Bytes block) : block(block), little(block.size() >= 2 && block[0] == 'I' && block[1] == 'I') {}

    // The orientation's value, NormalExifOrientation when there is none.
    unsigned Orientation() const
    {
        constexpr std::uint32_t TiffMark = 0x2A;
        constexpr unsigned OrientationTag = 0x0112;
        constexpr std::size_t EntryBytes = 12;
        const std::optional<std::uint32_t> directory = Read(4, 4);
        if (Read(2, 2) != TiffMark || !directory)
            return NormalExifOrientation;
        const std::optional<std::uint32_t> entries = Read(*directory, 2);
        std::size_t entry = std::size_t(*directory) + 2;
        for (std::uint32_t i = 0; entries && i < *entries; ++i, entry += EntryBytes) {
            const std::optional<std::uint32_t> tag = Read(entry, 2);
            if (tag == OrientationTag)
                return Read(entry + 8, 2).value_or(NormalExifOrientation);
            if (!tag || !ValueFits(*tag, entry))
                break;
        }
        return NormalExifOrientation;
    }

private:
    std::optional<std::uint32_t> Read(std::size_t at, std::size_t count) const
    {
        if (at >= block.size() || count > block.size() - at)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | block[little ? at + count - 1 - i : at + i];
        return value;
    }

    // Whether OpenCV reads the value of the entry at `entry` without leaving the block.
    bool ValueFits(std::uint32_t tag, std::size_t entry) const
    {
        switch (tag) {
        case 0x010E: // image description
        case 0x010F: // make
        case 0x0110: // model
        case 0x0131: // software
        case 0x0132: // date and time
        case 0x8298: // copyright
            return StringFits(entry);
        case 0x0128: // resolution unit
        case 0x0213: // YCbCr positioning
            return Read(entry + 8, 2).has_value();
        case 0x011A: // x resolution
        case 0x011B: // y resolution
            return RationalsFit(entry, 1);
        case 0x013E: // white point
            return RationalsFit(entry, 2);
        case 0x0211: // YCbCr coefficients
            return RationalsFit(entry, 3);
        case 0x013F: // primary chromaticities
        case 0x0214: // reference black and white
            return RationalsFit(entry, 6);
        default:
            return true;
        }
    }

    // Up to 4 bytes are taken from offset 8 of the block (not of the entry), more from the
    // offset the entry gives.
    bool StringFits(std::size_t entry) const
    {
        const std::optional<std::uint32_t> size = Read(entry + 4, 4);
        if (!size)
            return false;
        const std::optional<std::uint32_t> at = *size > 4 ? Read(entry + 8, 4) : std::optional<std::uint32_t>(8);
        return at && std::size_t(*at) + *size <= block.size();
    }

    // `count` pairs of 32-bit numbers at the offset the entry gives.
    bool RationalsFit(std::size_t entry, std::size_t count) const
    {
        const std::optional<std::uint32_t> at = Read(entry + 8, 4);
        return at && std::size_t(*at) + 8 * count <= block.size();
    }

    Bytes block;
    bool little;
};

} // namespace

unsigned OpenCvExifOrientation(std::span<const std::uint8_t> block)
{
    return OpenCvExifDirectory(block).Orientation();
}

cv::Mat OrientedAsOpenCv(cv::Mat image, unsigned orientation)
{
    if (orientation >= 5 && orientation <= 8) {
        cv::Mat turned;
        cv::transpose(image, turned);
        image = std::move(turned);
    }
    switch (orientation) {
    case 2:
    case 6:
        cv::flip(image, image, 1);
        break;
    case 3:
    case 7:
        cv::flip(image, image, -1);
        break;
    case 4:
    case 8:
        cv::flip(image, image, 0);
        break;
    default:
        break;
    }
    return image;
}

