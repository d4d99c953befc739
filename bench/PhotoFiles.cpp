/*
 * Reads and writes whole photo files for the benchmarks, leaving the coding to the loaded codec
 * module and the file access to standard streams.
 */
#include "bench/PhotoFiles.h"

#include "platform/gpu/imaging/OpenCvCodecs.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

cv::Mat ReadPhoto(const std::string& path)
{
    const gpu::OpenCvCodecs* const codecs = gpu::OpenCvCodecs::Load();
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return codecs && file ? codecs->Decode(bytes) : cv::Mat();
}

bool WritePhoto(const std::string& path, const cv::Mat& photo)
{
    const gpu::OpenCvCodecs* const codecs = gpu::OpenCvCodecs::Load();
    std::vector<unsigned char> encoded;
    // The extension, dot included, picks the format. The path must contain a dot: without one
    // rfind returns npos and substr throws.
    if (!codecs || !codecs->Encode(path.substr(path.rfind('.')).c_str(), photo, encoded))
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
    return bool(file.flush());
}

} // namespace bench
