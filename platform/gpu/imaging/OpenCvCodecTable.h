#pragma once
// What the OpenCV codec module (platform/gpu/codecs) hands the program that loads it: one
// table of entry points, found by name, so the module needs no other exported symbol. The
// module and the program are built together; the version catches a stale module beside a
// newer program.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cv {
class Mat;
}

namespace gpu {

struct OpenCvCodecTable {
    int version;
    // cv::imdecode(IMREAD_COLOR) of `size` bytes: B, G, R, or empty when it cannot decode them;
    // with `keepSixteenBits`, a 16-bit file gives 16-bit samples.
    void (*decode)(const std::uint8_t* bytes, std::size_t size, bool keepSixteenBits, cv::Mat* image);
    // cv::imencode for `extension` (".bmp", ".tiff"); false when it fails.
    bool (*encode)(const char* extension, const cv::Mat* image, std::vector<unsigned char>* encoded);
};

constexpr int OpenCvCodecTableVersion = 2;
constexpr const char* OpenCvCodecEntryName = "FotoweldOpenCvCodecs";
using OpenCvCodecEntry = const OpenCvCodecTable* (*)();

} // namespace gpu
