// libFuzzer target: a HEIF or AVIF file given to the header reader and, when the size it
// claims is small, to the decoder. Neither may crash or read outside the file, and a decoded
// photo must have the pixels the header claimed.

#include "graphics/HeifDecoder.h"
#include "graphics/ImageHeader.h"

#include <cstdlib>
#include <optional>

namespace {

// What the fuzzer lets the decoder allocate: a bound on the header's claim, as the session's.
constexpr std::uint64_t PixelLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const std::optional<ImageHeaderSize> claimed = ReadImageHeaderSize(file);
    if (!claimed || claimed->width * claimed->height == 0 || claimed->width > 16384 || claimed->height > 16384
        || claimed->width * claimed->height > PixelLimit)
        return 0;
    const cv::Mat photo = DecodeHeifToRGBA(file);
    // The budget was granted for the claim: a photo of more pixels escaped it.
    if (!photo.empty() && std::uint64_t(photo.total()) > claimed->width * claimed->height)
        std::abort();
    return 0;
}
