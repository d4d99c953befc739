/*
 * Turns the result options into a framed, checksummed run of bytes and back. Encoding builds the
 * body first, because the frame needs its size and checksum. Decoding checks the frame, then the
 * checksum, then the values, so DecodeBody only sees bodies whose checksum matched. The order and
 * widths written by EncodeBody must stay in step with the offsets read by DecodeBody.
 */
#include "document/ResultOptionsSection.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <optional>

namespace project {

namespace {

constexpr char Tag[4] = {'F', 'W', 'R', 'O'};
constexpr std::uint8_t Version = 1;
// 14 bytes: version at 0, mode at 1, blur at 2, edge at 3, flags at 5, mask width at 6, mask
// height at 10. The packed mask starts at 14.
constexpr std::size_t FixedBodyBytes = 1 + 1 + 1 + 2 + 1 + 4 + 4;
constexpr std::uint8_t MatchTonesFlag = 1;
constexpr std::uint8_t SeamFlag = 2;
constexpr std::uint8_t LocalAlignmentFlag = 4;

template <typename T>
void Append(QByteArray& bytes, T value)
{
    char little[sizeof(T)];
    qToLittleEndian(value, little);
    bytes.append(little, sizeof(T));
}

// Makes no bounds check, so callers first make sure that offset + sizeof(T) lies within the bytes.
// The offset need not be aligned: the edge is read at 3.
template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return qFromLittleEndian<T>(bytes.data() + offset);
}

QByteArray EncodeBody(const ResultOptions& options)
{
    const compose::ResultRecipe& recipe = options.recipe;
    QByteArray body;
    Append<std::uint8_t>(body, Version);
    Append<std::uint8_t>(body, std::uint8_t(recipe.mode));
    Append<std::uint8_t>(body, std::uint8_t(recipe.blurPercent));
    Append<std::uint16_t>(body, std::uint16_t(recipe.edge));
    // Match tones and local alignment without a seam give 1 | 4 = 5.
    Append<std::uint8_t>(body, std::uint8_t((recipe.matchTones ? MatchTonesFlag : 0) | (recipe.seam ? SeamFlag : 0)
                                            | (recipe.localAlignment ? LocalAlignmentFlag : 0)));
    const cv::Mat& mask = options.baseMask;
    Append<std::uint32_t>(body, std::uint32_t(mask.cols));
    Append<std::uint32_t>(body, std::uint32_t(mask.rows));
    if (!mask.empty()) {
        // qCompress reads one unbroken run of bytes, so a mask whose rows have gaps is first
        // cloned into a gapless one.
        const cv::Mat rows = mask.isContinuous() ? mask : mask.clone();
        body.append(qCompress(reinterpret_cast<const uchar*>(rows.data), qsizetype(rows.total())));
    }
    return body;
}

// The values of a checked body, or nothing when one is out of range.
std::optional<ResultOptions> DecodeBody(std::span<const std::uint8_t> body)
{
    // The size is tested first because the fixed offsets below are read without further checks.
    if (body.size() < FixedBodyBytes || body[0] < Version)
        return std::nullopt;
    ResultOptions options;
    compose::ResultRecipe& recipe = options.recipe;
    const std::optional<compose::BlendMode> mode = compose::BlendModeFromByte(body[1]);
    recipe.blurPercent = body[2];
    recipe.edge = ReadAt<std::uint16_t>(body, 3);
    const std::uint8_t flags = body[5];
    if (!mode || recipe.blurPercent > 100 || recipe.edge > compose::LargestEdge)
        return std::nullopt;
    recipe.mode = *mode;
    recipe.matchTones = (flags & MatchTonesFlag) != 0;
    recipe.seam = (flags & SeamFlag) != 0;
    recipe.localAlignment = (flags & LocalAlignmentFlag) != 0;
    const std::uint32_t width = ReadAt<std::uint32_t>(body, 6);
    const std::uint32_t height = ReadAt<std::uint32_t>(body, 10);
    // Only 0 x 0 means no mask; a single zero side, such as 0 x 5, is refused below.
    if (width == 0 && height == 0)
        return options;
    // A 640 x 480 mask must announce 307200. The product is taken in 64 bits, since 65536 x 65536
    // would wrap to 0 in 32.
    const std::span<const std::uint8_t> packed = body.subspan(FixedBodyBytes);
    // qCompress leads with the size it unpacks to: a mask of another size is refused before
    // anything is unpacked.
    if (packed.size() < 4 || width == 0 || height == 0 || qFromBigEndian<std::uint32_t>(packed.data()) != std::uint64_t(width) * height
        || std::uint64_t(width) * height > std::uint64_t(INT32_MAX))
        return std::nullopt;
    const QByteArray pixels = qUncompress(packed.data(), qsizetype(packed.size()));
    // A failed qUncompress gives an empty array, which is refused here because the product is at
    // least 1.
    if (std::uint64_t(pixels.size()) != std::uint64_t(width) * height)
        return std::nullopt;
    options.baseMask.create(int(height), int(width), CV_8UC1);
    std::memcpy(options.baseMask.data, pixels.constData(), std::size_t(pixels.size()));
    return options;
}

} // namespace

QByteArray EncodeResultOptions(const ResultOptions& options)
{
    const QByteArray body = EncodeBody(options);
    QByteArray section(Tag, sizeof(Tag));
    Append<std::uint32_t>(section, std::uint32_t(body.size()));
    section.append(body);
    Append<std::uint16_t>(section, qChecksum(QByteArrayView(body)));
    return section;
}

ResultOptionsRead DecodeResultOptions(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    ResultOptionsRead damaged{ResultOptionsStatus::Damaged, {}};
    if (bytes.size() < sizeof(Tag) + 4 || std::memcmp(bytes.data(), Tag, sizeof(Tag)) != 0)
        return damaged;
    // Held in 64 bits so that adding the 2 checksum bytes cannot wrap, even for a size of
    // 0xFFFFFFFF.
    const std::uint64_t bodySize = ReadAt<std::uint32_t>(bytes, sizeof(Tag));
    if (bodySize + 2 > bytes.size() - sizeof(Tag) - 4)
        return damaged;
    const std::span<const std::uint8_t> body = bytes.subspan(sizeof(Tag) + 4, std::size_t(bodySize));
    const std::uint16_t checksum = ReadAt<std::uint16_t>(bytes, sizeof(Tag) + 4 + std::size_t(bodySize));
    if (checksum != qChecksum(QByteArrayView(body.data(), qsizetype(body.size()))))
        return damaged;
    std::optional<ResultOptions> options = DecodeBody(body);
    if (!options)
        return damaged;
    return {ResultOptionsStatus::Read, std::move(*options)};
}

} // namespace project
