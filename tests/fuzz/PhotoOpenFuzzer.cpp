// libFuzzer target: a photo opened at the depth its file stores, as the session opens one, from
// small TIFFs: the header read and checked against the pixel limit, our decoders tried, then
// OpenCV's codec module. Nothing may crash, and a photo may have no more pixels than its header
// claimed (the memory budget is granted for the claim) and only 8 or 16 bits a sample.

#include "graphics/ImageFile.h"
#include "graphics/ImageHeader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Halved for the two bytes of a 16-bit sample: photos of up to a megapixel are decoded.
constexpr std::uint64_t PixelLimit = 2 << 20;

// Photos are opened by their path: each input is written to this file first.
const std::string& InputPath()
{
    static const std::string path = "/tmp/fotoweld-fuzz-photo-" + std::to_string(getpid());
    return path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* const file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

[[noreturn]] void Fail(const char* what, const cv::Mat& image)
{
    std::fprintf(stderr, "%s: %d x %d, type %d\n", what, image.cols, image.rows, image.type());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteInput(data, size))
        std::abort();
    const ImageFileRead read = DecodeImageFile(InputPath(), PixelLimit, PhotoDepth::AsStored);
    if (!read.HasImage())
        return 0;
    const std::optional<ImageHeaderSize> claimed = ReadImageHeaderSize({data, size});
    if (!claimed || std::uint64_t(read.image.total()) > claimed->width * claimed->height)
        Fail("a photo of more pixels than its header claimed", read.image);
    if (read.image.type() != CV_8UC4 && read.image.type() != CV_16UC3)
        Fail("a photo neither 8-bit R, G, B, A nor 16-bit B, G, R", read.image);
    return 0;
}
