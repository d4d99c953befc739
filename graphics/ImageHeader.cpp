#include "graphics/ImageHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

using Bytes = std::span<const std::uint8_t>;

bool StartsWith(Bytes file, std::string_view signature)
{
    return file.size() >= signature.size() && std::memcmp(file.data(), signature.data(), signature.size()) == 0;
}

std::uint64_t Big(Bytes file, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | file[at + std::size_t(i)];
    return value;
}

std::uint64_t Little(Bytes file, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | file[at + std::size_t(i)];
    return value;
}

bool Has(Bytes file, std::size_t at, std::size_t count)
{
    return at <= file.size() && count <= file.size() - at;
}

std::optional<ImageHeaderSize> Size(std::uint64_t width, std::uint64_t height)
{
    return ImageHeaderSize{width, height};
}

std::optional<ImageHeaderSize> PngSize(Bytes file)
{
    // The signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (!Has(file, 16, 8) || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return Size(Big(file, 16, 4), Big(file, 20, 4));
}

bool IsJpegFrameMarker(std::uint8_t marker)
{
    // SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsJpegStandaloneMarker(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// Walks the marker segments up to `stop` (true ends the walk); the offset of the marker's
// segment length, or nothing when the header is damaged or ends first.
template <class Stop>
std::optional<std::size_t> FindJpegSegment(Bytes file, Stop stop)
{
    std::size_t at = 2;
    while (Has(file, at, 2)) {
        if (file[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = file[at + 1];
        at += 2;
        if (marker == 0xFF) { // fill byte
            --at;
            continue;
        }
        if (stop(marker))
            return at;
        if (IsJpegStandaloneMarker(marker))
            continue;
        if (!Has(file, at, 2) || Big(file, at, 2) < 2)
            return std::nullopt;
        at += std::size_t(Big(file, at, 2));
    }
    return std::nullopt;
}

std::optional<ImageHeaderSize> JpegSize(Bytes file)
{
    const std::optional<std::size_t> frame = FindJpegSegment(file, IsJpegFrameMarker);
    // Length, precision, height, width.
    if (!frame || !Has(file, *frame, 7))
        return std::nullopt;
    return Size(Big(file, *frame + 5, 2), Big(file, *frame + 3, 2));
}

// The sample precision of a JPEG's frame, or nothing.
std::optional<std::uint64_t> JpegPrecision(Bytes file)
{
    const std::optional<std::size_t> frame = FindJpegSegment(file, IsJpegFrameMarker);
    if (!frame || !Has(file, *frame, 3))
        return std::nullopt;
    return file[*frame + 2];
}

bool IsTiff(Bytes file)
{
    return StartsWith(file, "II*\0"sv) || StartsWith(file, "MM\0*"sv) || StartsWith(file, "II+\0"sv)
        || StartsWith(file, "MM\0+"sv);
}

bool IsWebp(Bytes file)
{
    return StartsWith(file, "RIFF"sv) && file.size() >= 12 && std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

bool IsPortableMap(Bytes file)
{
    return file.size() >= 2 && file[0] == 'P' && "1234567fF"sv.find(char(file[1])) != std::string_view::npos;
}

std::optional<ImageHeaderSize> BmpSize(Bytes file)
{
    if (!Has(file, 14, 4))
        return std::nullopt;
    const std::uint64_t infoSize = Little(file, 14, 4);
    if (infoSize == 12 && Has(file, 18, 4)) // the old core header: 16-bit sizes
        return Size(Little(file, 18, 2), Little(file, 20, 2));
    if (!Has(file, 18, 8))
        return std::nullopt;
    // 32-bit signed; a negative height means rows from the top.
    const auto width = std::int32_t(std::uint32_t(Little(file, 18, 4)));
    const auto height = std::int32_t(std::uint32_t(Little(file, 22, 4)));
    const auto magnitude = [](std::int32_t value) { return value < 0 ? -std::uint64_t(value) : std::uint64_t(value); };
    return Size(magnitude(width), magnitude(height));
}

std::uint64_t InByteOrder(bool littleEndian, Bytes bytes, std::size_t at, int count)
{
    return littleEndian ? Little(bytes, at, count) : Big(bytes, at, count);
}

// A TIFF's bytes as far as they were read: its start and, when it lies further on, its first
// directory, read where it lies.
struct TiffBytes {
    Bytes start;
    Bytes directory;
    std::uint64_t directoryAt = 0;

    // The `count` bytes at `at` of the file when they were read, all in one of the two reads.
    std::optional<Bytes> Piece(std::uint64_t at, std::size_t count) const
    {
        if (at < start.size() && Has(start, std::size_t(at), count))
            return start.subspan(std::size_t(at), count);
        if (at >= directoryAt && at - directoryAt < directory.size()
            && Has(directory, std::size_t(at - directoryAt), count))
            return directory.subspan(std::size_t(at - directoryAt), count);
        return std::nullopt;
    }
    // The number in the `count` bytes at `at`, in the file's byte order, when they were read.
    std::optional<std::uint64_t> Read(std::uint64_t at, int count) const
    {
        const std::optional<Bytes> bytes = Piece(at, std::size_t(count));
        if (!bytes)
            return std::nullopt;
        return InByteOrder(LittleEndian(), *bytes, 0, count);
    }
    bool LittleEndian() const { return start[0] == 'I'; }
    bool IsBigTiff() const { return Read(2, 2) == 43; } // 64-bit offsets and counts
    std::optional<std::uint64_t> DirectoryOffset() const { return Read(IsBigTiff() ? 8 : 4, IsBigTiff() ? 8 : 4); }
};

// Calls `visit(tag, value)` for each entry of the first directory, with the first of its values
// when they are SHORT, LONG or LONG8 (0 for other types), in the entry or where it points.
template <class Visit>
void WalkTiffDirectory(const TiffBytes& file, Visit visit)
{
    const bool big = file.IsBigTiff();
    const std::size_t entrySize = big ? 20 : 12;
    const int countSize = big ? 8 : 2;
    const int offsetSize = big ? 8 : 4;
    const std::optional<std::uint64_t> directory = file.DirectoryOffset();
    const std::optional<std::uint64_t> entries = directory ? file.Read(*directory, countSize) : std::nullopt;
    if (!entries)
        return;
    // The count was read, so the directory lies within the file: no offset below wraps.
    std::uint64_t at = *directory + std::uint64_t(countSize);
    for (std::uint64_t i = 0; i < *entries; ++i, at += entrySize) {
        const std::optional<Bytes> entry = file.Piece(at, entrySize);
        if (!entry)
            return;
        const auto number = [&](std::size_t from, int count) { return InByteOrder(file.LittleEndian(), *entry, from, count); };
        const std::uint64_t type = number(2, 2);
        const int valueSize = type == 3 ? 2 : type == 4 ? 4 : type == 16 && big ? 8 : 0;
        const std::uint64_t count = number(4, big ? 8 : 4);
        // Values larger than the entry's field lie at the offset it holds.
        const std::size_t field = big ? 12 : 8;
        const bool inEntry = count <= std::uint64_t(offsetSize / std::max(valueSize, 1));
        const std::optional<std::uint64_t> value = valueSize == 0 ? std::nullopt
            : inEntry ? std::optional<std::uint64_t>(number(field, valueSize))
                      : file.Read(number(field, offsetSize), valueSize);
        visit(number(0, 2), value.value_or(0));
    }
}

// A size tag's first entry counts, as for libtiff: a later one claiming less would let the
// decoder allocate more than the claim.
std::optional<ImageHeaderSize> TiffSize(const TiffBytes& file)
{
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    WalkTiffDirectory(file, [&](std::uint64_t tag, std::uint64_t value) {
        if (tag == 256 && !width)
            width = value;
        else if (tag == 257 && !height)
            height = value;
    });
    if (width.value_or(0) == 0 || height.value_or(0) == 0)
        return std::nullopt;
    return Size(*width, *height);
}

bool IsFloatingPointTiff(Bytes file)
{
    constexpr std::uint64_t SampleFormat = 339;
    constexpr std::uint64_t IeeeFloatingPoint = 3;
    bool floating = false;
    WalkTiffDirectory(TiffBytes{file, {}, 0}, [&](std::uint64_t tag, std::uint64_t value) {
        floating = floating || (tag == SampleFormat && value == IeeeFloatingPoint);
    });
    return floating;
}

// A VP8X chunk whose flags carry the animation bit.
bool IsAnimatedWebp(Bytes file)
{
    constexpr std::uint8_t AnimationFlag = 0x02;
    return Has(file, 12, 9) && std::memcmp(file.data() + 12, "VP8X", 4) == 0 && (file[20] & AnimationFlag) != 0;
}

std::optional<ImageHeaderSize> WebpSize(Bytes file)
{
    if (!Has(file, 12, 18))
        return std::nullopt;
    const std::uint8_t* chunk = file.data() + 12;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) // frame tag (3), start code (3), 14-bit sizes
        return Size(Little(file, 26, 2) & 0x3FFF, Little(file, 28, 2) & 0x3FFF);
    if (std::memcmp(chunk, "VP8L", 4) == 0) { // signature byte, then 14 bits each of size - 1
        const std::uint64_t bits = Little(file, 21, 4);
        return Size((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0) // flags (4), then 24 bits each of canvas size - 1
        return Size(Little(file, 24, 3) + 1, Little(file, 27, 3) + 1);
    return std::nullopt;
}

// An ISO base media box: its type and where its content lies in the file.
struct Box {
    std::uint32_t type = 0;
    std::size_t content = 0;
    std::size_t end = 0;
};

constexpr std::uint32_t FourCc(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
        | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

// The boxes from `at` to `end`, one after the other; nothing once one is damaged.
class Boxes {
public:
    Boxes(Bytes file, std::size_t at, std::size_t end) : file(file), at(at), end(end) {}

    std::optional<Box> Next()
    {
        if (at >= end || !Has(file, at, 8))
            return std::nullopt;
        std::uint64_t size = Big(file, at, 4);
        std::size_t header = 8;
        if (size == 1) { // a 64-bit size follows the type
            if (!Has(file, at + 8, 8))
                return std::nullopt;
            size = Big(file, at + 8, 8);
            header = 16;
        } else if (size == 0) { // up to the end
            size = end - at;
        }
        if (size < header || size > end - at)
            return std::nullopt;
        const Box box{std::uint32_t(Big(file, at + 4, 4)), at + header, at + std::size_t(size)};
        at = box.end;
        return box;
    }

    // The first box of `type` among those left.
    std::optional<Box> Find(std::uint32_t type)
    {
        while (const std::optional<Box> box = Next()) {
            if (box->type == type)
                return box;
        }
        return std::nullopt;
    }

private:
    Bytes file;
    std::size_t at;
    std::size_t end;
};

// A full box starts its content with a version byte and 24 bits of flags.
constexpr std::size_t FullBoxHeader = 4;

// The brands of HEIF images (HEVC and AV1 coded) and their sequences.
constexpr std::uint32_t HeifBrands[] = {FourCc("heic"), FourCc("heix"), FourCc("heim"), FourCc("heis"),
    FourCc("hevc"), FourCc("hevx"), FourCc("mif1"), FourCc("msf1"), FourCc("avif"), FourCc("avis")};

bool IsHeifBrand(std::uint64_t brand)
{
    return std::find(std::begin(HeifBrands), std::end(HeifBrands), brand) != std::end(HeifBrands);
}

// Whether the file starts with a file type box naming a HEIF or AVIF brand, major or compatible.
bool IsHeif(Bytes file)
{
    const std::optional<Box> type = Boxes(file, 0, file.size()).Next();
    if (!type || type->type != FourCc("ftyp") || type->end - type->content < 8)
        return false;
    if (IsHeifBrand(Big(file, type->content, 4)))
        return true;
    for (std::size_t at = type->content + 8; at + 4 <= type->end; at += 4) {
        if (IsHeifBrand(Big(file, at, 4)))
            return true;
    }
    return false;
}

// The item properties of item `item` in an ipma box: their indexes into ipco, from 1.
std::vector<std::uint64_t> PropertiesOf(Bytes file, const Box& ipma, std::uint64_t item)
{
    const int version = file[ipma.content];
    const bool wideIndexes = (file[ipma.content + 3] & 1) != 0;
    const int idBytes = version < 1 ? 2 : 4;
    const int indexBytes = wideIndexes ? 2 : 1;
    std::size_t at = ipma.content + FullBoxHeader;
    if (!Has(file, at, 4) || at + 4 > ipma.end)
        return {};
    const std::uint64_t entries = Big(file, at, 4);
    at += 4;
    for (std::uint64_t entry = 0; entry < entries && Has(file, at, std::size_t(idBytes) + 1) && at < ipma.end; ++entry) {
        const std::uint64_t id = Big(file, at, idBytes);
        const std::size_t count = file[at + std::size_t(idBytes)];
        at += std::size_t(idBytes) + 1;
        if (!Has(file, at, count * std::size_t(indexBytes)))
            return {};
        if (id != item) {
            at += count * std::size_t(indexBytes);
            continue;
        }
        std::vector<std::uint64_t> indexes;
        for (std::size_t i = 0; i < count; ++i, at += std::size_t(indexBytes)) {
            // The top bit says whether the property is essential.
            indexes.push_back(Big(file, at, indexBytes) & (wideIndexes ? 0x7FFF : 0x7F));
        }
        return indexes;
    }
    return {};
}

// The primary item's size: its image spatial extents property. Writers differ on whether
// these are the sides before or after a turn of the item (irot); the checks of a size do not
// depend on its orientation.
std::optional<ImageHeaderSize> HeifSize(Bytes file)
{
    Boxes top(file, 0, file.size());
    const std::optional<Box> meta = top.Find(FourCc("meta"));
    if (!meta || meta->end - meta->content < FullBoxHeader)
        return std::nullopt;
    const std::size_t children = meta->content + FullBoxHeader;
    const std::optional<Box> pitm = Boxes(file, children, meta->end).Find(FourCc("pitm"));
    const std::optional<Box> iprp = Boxes(file, children, meta->end).Find(FourCc("iprp"));
    if (!pitm || !iprp || !Has(file, pitm->content, FullBoxHeader + 2))
        return std::nullopt;
    const int idBytes = file[pitm->content] == 0 ? 2 : 4;
    if (pitm->end - pitm->content < FullBoxHeader + std::size_t(idBytes))
        return std::nullopt;
    const std::uint64_t primary = Big(file, pitm->content + FullBoxHeader, idBytes);
    const std::optional<Box> ipco = Boxes(file, iprp->content, iprp->end).Find(FourCc("ipco"));
    const std::optional<Box> ipma = Boxes(file, iprp->content, iprp->end).Find(FourCc("ipma"));
    if (!ipco || !ipma || ipma->end - ipma->content < FullBoxHeader)
        return std::nullopt;
    const std::vector<std::uint64_t> wanted = PropertiesOf(file, *ipma, primary);
    Boxes properties(file, ipco->content, ipco->end);
    std::uint64_t index = 1;
    for (std::optional<Box> property = properties.Next(); property; property = properties.Next(), ++index) {
        if (property->type == FourCc("ispe") && property->end - property->content >= FullBoxHeader + 8
            && std::find(wanted.begin(), wanted.end(), index) != wanted.end())
            return Size(Big(file, property->content + FullBoxHeader, 4), Big(file, property->content + FullBoxHeader + 4, 4));
    }
    return std::nullopt;
}

// Text headers (PNM, PAM, PFM, Radiance) are short; nothing beyond this is looked at.
constexpr std::size_t TextHeaderLimit = 4096;

class TextHeader {
public:
    TextHeader(Bytes file, std::size_t start) : file(file.first(std::min(file.size(), TextHeaderLimit))), at(start) {}

    // The next decimal number, skipping white space and # comments.
    std::optional<std::uint64_t> Number()
    {
        SkipSpaceAndComments();
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; at < file.size() && std::isdigit(file[at]) && digits < 19; ++at, ++digits)
            value = value * 10 + std::uint64_t(file[at] - '0');
        if (digits == 0)
            return std::nullopt;
        return value;
    }
    // The next word of letters and signs.
    std::string_view Word()
    {
        SkipSpaceAndComments();
        const std::size_t start = at;
        while (at < file.size() && !std::isspace(file[at]))
            ++at;
        return {reinterpret_cast<const char*>(file.data()) + start, at - start};
    }
    bool AtEnd() const { return at >= file.size(); }

private:
    void SkipSpaceAndComments()
    {
        while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
            if (file[at] == '#') {
                while (at < file.size() && file[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
    }

    Bytes file;
    std::size_t at;
};

std::optional<ImageHeaderSize> PortableMapSize(Bytes file)
{
    TextHeader header(file, 2);
    const std::optional<std::uint64_t> width = header.Number();
    const std::optional<std::uint64_t> height = header.Number();
    if (!width || !height)
        return std::nullopt;
    return Size(*width, *height);
}

std::optional<ImageHeaderSize> PamSize(Bytes file)
{
    TextHeader header(file, 2);
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    while (!header.AtEnd()) {
        const std::string_view word = header.Word();
        if (word == "WIDTH")
            width = header.Number();
        else if (word == "HEIGHT")
            height = header.Number();
        else if (word == "ENDHDR" || word.empty())
            break;
    }
    if (!width || !height)
        return std::nullopt;
    return Size(*width, *height);
}

// Lines up to an empty one, then "-Y rows +X columns" (or another of the eight orders).
std::optional<ImageHeaderSize> RadianceSize(Bytes file)
{
    const std::size_t limit = std::min(file.size(), TextHeaderLimit);
    const std::uint8_t* begin = file.data();
    const std::uint8_t* end = begin + limit;
    const std::array<std::uint8_t, 2> blankLine{'\n', '\n'};
    const std::uint8_t* blank = std::search(begin, end, blankLine.begin(), blankLine.end());
    if (blank == end)
        return std::nullopt;
    TextHeader header(file, std::size_t(blank - begin) + 2);
    const std::string_view first = header.Word();
    const std::optional<std::uint64_t> firstSize = header.Number();
    header.Word();
    const std::optional<std::uint64_t> secondSize = header.Number();
    if (first.size() != 2 || !firstSize || !secondSize)
        return std::nullopt;
    // The axis named first holds the rows when it is Y.
    return first[1] == 'Y' ? Size(*secondSize, *firstSize) : Size(*firstSize, *secondSize);
}

} // namespace

std::optional<ImageHeaderSize> ReadImageHeaderSize(std::span<const std::uint8_t> file)
{
    if (StartsWith(file, "\x89PNG\r\n\x1A\n"sv))
        return PngSize(file);
    if (StartsWith(file, "\xFF\xD8"sv))
        return JpegSize(file);
    if (StartsWith(file, "BM"sv))
        return BmpSize(file);
    if (IsTiff(file))
        return TiffSize(TiffBytes{file, {}, 0});
    if (IsWebp(file))
        return WebpSize(file);
    if (StartsWith(file, "P7"sv))
        return PamSize(file);
    if (IsPortableMap(file))
        return PortableMapSize(file);
    if (StartsWith(file, "\x59\xA6\x6A\x95"sv) && Has(file, 4, 8))
        return Size(Big(file, 4, 4), Big(file, 8, 4));
    if (StartsWith(file, "#?"sv))
        return RadianceSize(file);
    if (IsHeif(file))
        return HeifSize(file);
    return std::nullopt;
}

std::optional<std::uint64_t> TiffDirectoryOffset(std::span<const std::uint8_t> start)
{
    return IsTiff(start) ? TiffBytes{start, {}, 0}.DirectoryOffset() : std::nullopt;
}

std::optional<ImageHeaderSize> ReadTiffHeaderSize(std::span<const std::uint8_t> start,
                                                  std::span<const std::uint8_t> directory)
{
    const std::optional<std::uint64_t> at = TiffDirectoryOffset(start);
    return at ? TiffSize(TiffBytes{start, directory, *at}) : std::nullopt;
}

bool HasKnownImageSignature(std::span<const std::uint8_t> file)
{
    return StartsWith(file, "\x89PNG\r\n\x1A\n"sv) || StartsWith(file, "\xFF\xD8"sv) || StartsWith(file, "BM"sv)
        || IsTiff(file) || IsWebp(file) || IsPortableMap(file) || StartsWith(file, "\x59\xA6\x6A\x95"sv)
        || StartsWith(file, "#?"sv) || IsHeif(file);
}

std::string UnsupportedImageKind(std::span<const std::uint8_t> file)
{
    if (StartsWith(file, "GIF87a"sv) || StartsWith(file, "GIF89a"sv))
        return "GIF";
    if (StartsWith(file, "\xFF\xD8"sv)) {
        const std::optional<std::uint64_t> precision = JpegPrecision(file);
        if (precision && *precision != 8)
            return std::to_string(*precision) + "-bit JPEG";
    }
    if (IsTiff(file) && IsFloatingPointTiff(file))
        return "floating-point TIFF";
    if (IsWebp(file) && IsAnimatedWebp(file))
        return "animated WebP";
    return {};
}

bool JpegClaimsMoreThanItHolds(std::span<const std::uint8_t> file)
{
    if (!StartsWith(file, "\xFF\xD8"sv))
        return false;
    const std::optional<std::size_t> frame = FindJpegSegment(file, IsJpegFrameMarker);
    // Length, precision, height, width, component count, then 3 bytes a component.
    if (!frame || !Has(file, *frame, 8))
        return false;
    const std::uint8_t marker = file[*frame - 1];
    // Arithmetic coding (SOF9 and up) can code a block in less than a bit.
    if (marker >= 0xC8)
        return false;
    const std::uint64_t height = Big(file, *frame + 3, 2);
    const std::uint64_t width = Big(file, *frame + 5, 2);
    const std::size_t components = file[*frame + 7];
    if (!Has(file, *frame + 8, components * 3))
        return false;
    std::uint64_t largestH = 1;
    std::uint64_t largestV = 1;
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t sampling = file[*frame + 8 + 3 * c + 1];
        largestH = std::max<std::uint64_t>(largestH, sampling >> 4);
        largestV = std::max<std::uint64_t>(largestV, sampling & 0x0F);
    }
    const auto blocksAlong = [](std::uint64_t pixels, std::uint64_t factor, std::uint64_t largest) {
        const std::uint64_t samples = (pixels * factor + largest - 1) / largest;
        return (samples + 7) / 8;
    };
    std::uint64_t blocks = 0;
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t sampling = file[*frame + 8 + 3 * c + 1];
        blocks += blocksAlong(width, sampling >> 4, largestH) * blocksAlong(height, sampling & 0x0F, largestV);
    }
    const std::uint64_t dataBytes = file.size() - *frame;
    return dataBytes * 8 < blocks;
}

bool IsTruncatedJpeg(std::span<const std::uint8_t> file)
{
    if (!StartsWith(file, "\xFF\xD8"sv))
        return false;
    const std::optional<std::size_t> scan = FindJpegSegment(file, [](std::uint8_t marker) { return marker == 0xDA; });
    if (!scan)
        return true;
    // Inside entropy-coded data an FF byte is followed by 00 or a restart marker, so the end
    // marker cannot occur by chance.
    const std::array<std::uint8_t, 2> endMarker{0xFF, 0xD9};
    return std::search(file.begin() + std::ptrdiff_t(*scan), file.end(), endMarker.begin(), endMarker.end())
        == file.end();
}
