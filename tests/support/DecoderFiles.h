#pragma once
// What the tests and fuzzers of our own decoders share: image files edited byte by byte, and
// the pixels a decoder must give, those of cv::imdecode converted to R, G, B, A.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace decoderfiles {

using Bytes = std::vector<uchar>;

inline Bytes Inserted(Bytes bytes, std::size_t at, const Bytes& inserted)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
    return bytes;
}

inline Bytes CutAt(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// cv::imdecode(IMREAD_COLOR, or `flags`), an 8-bit photo converted to R, G, B, A: what our decoders stand in
// for. Empty when OpenCV cannot decode the file.
inline cv::Mat DecodedByOpenCv(std::span<const std::uint8_t> file, int flags = cv::IMREAD_COLOR)
{
    const cv::Mat bytes(1, int(file.size()), CV_8UC1, const_cast<std::uint8_t*>(file.data()));
    cv::Mat photo;
    try {
        const cv::Mat decoded = cv::imdecode(bytes, flags);
        // As the application keeps photos: 8-bit ones R, G, B, A, 16-bit ones B, G, R.
        if (decoded.depth() == CV_16U)
            photo = decoded;
        else if (!decoded.empty())
            cv::cvtColor(decoded, photo, cv::COLOR_BGR2RGBA);
    } catch (const cv::Exception&) {
    }
    return photo;
}

} // namespace decoderfiles
