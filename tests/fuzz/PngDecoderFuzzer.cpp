// libFuzzer target: a file given to the PNG decoder, checked against OpenCV's pixels at 8 bits
// and, kept at the file's depth, against OpenCV's 16-bit read.

#include "graphics/PngDecoder.h"
#include "tests/fuzz/DecoderAgainstOpenCv.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t SignatureBytes = 8;
constexpr std::size_t ChunkFrameBytes = 12; // length, name, CRC

std::uint32_t BigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

bool HasPngSignature(std::span<const std::uint8_t> file)
{
    constexpr std::uint8_t Signature[SignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return file.size() >= SignatureBytes && std::equal(std::begin(Signature), std::end(Signature), file.begin());
}

// The file with the CRC of every whole chunk made right: both decoders refuse a critical chunk
// whose CRC is wrong, so that nearly every change the fuzzer makes would end at that check
// (the unit tests try wrong CRCs).
std::vector<std::uint8_t> WithCrcsMended(std::span<const std::uint8_t> file)
{
    std::vector<std::uint8_t> mended(file.begin(), file.end());
    for (std::size_t at = SignatureBytes; at + ChunkFrameBytes <= mended.size();) {
        const std::size_t length = BigEndian(&mended[at]);
        if (length > mended.size() - at - ChunkFrameBytes)
            break;
        const auto crc = std::uint32_t(crc32(0, &mended[at + 4], uInt(length + 4)));
        for (int i = 0; i < 4; ++i)
            mended[at + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        at += length + ChunkFrameBytes;
    }
    return mended;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Other types would only lead the fuzzer into the header reader's parsers: libpng, a system
    // library, reports no coverage.
    if (!HasPngSignature({data, size}))
        return 0;
    const std::vector<std::uint8_t> file = WithCrcsMended({data, size});
    fuzz::CheckAgainstOpenCv(file, [](std::span<const std::uint8_t> bytes) { return DecodePngToRGBA(bytes); });
    return fuzz::CheckAgainstOpenCv(
        file, [](std::span<const std::uint8_t> bytes) { return DecodePngToRGBA(bytes, PhotoDepth::AsStored); },
        cv::IMREAD_COLOR | cv::IMREAD_ANYDEPTH);
}
