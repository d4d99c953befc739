#pragma once
// OpenCV's image codecs, for the files our own codecs do not take: decoding every type but
// the JPEGs, PNGs and HEIFs of graphics/JpegDecoder, graphics/PngDecoder and
// graphics/HeifDecoder, and encoding BMP and TIFF. They live in a module that is loaded on
// first use (platform/gpu/codecs): linked into the program, imgcodecs brings GDAL,
// GDCM and a hundred other libraries along, some 40 MB of every process, whatever it opens.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace gpu {

struct OpenCvCodecTable;

// The module's file name. It lies in lib/<multiarch triplet>/fotoweld of the program's
// installation prefix; in the build tree, of the build folder, whose tests run a folder or
// two deeper than the program.
inline constexpr const char* OpenCvCodecModuleName = "fotoweld-opencv-codecs.so";

class OpenCvCodecs {
public:
    // The module, loaded on the first call; null, with the reason in `problem`, when it cannot
    // be used. Fault name "OpenCvCodecs::Load": while a fault is injected, the module is missing.
    static const OpenCvCodecs* Load(std::string* problem = nullptr);

    // cv::imdecode(IMREAD_COLOR): B, G, R, or empty when the bytes cannot be decoded; with
    // `keepSixteenBits` a 16-bit file (TIFF, PNG) gives 16-bit samples (IMREAD_ANYDEPTH).
    cv::Mat Decode(std::span<const std::uint8_t> file, bool keepSixteenBits = false) const;
    // cv::imencode for `extension` (".bmp", ".tiff"); false when it fails.
    bool Encode(const char* extension, const cv::Mat& image, std::vector<unsigned char>& encoded) const;

    explicit OpenCvCodecs(const OpenCvCodecTable& table) : table(table) {}

private:
    const OpenCvCodecTable& table;
};

} // namespace gpu
