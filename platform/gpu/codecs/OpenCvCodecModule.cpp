// The OpenCV codec module: imgcodecs behind the table the program looks up when it loads
// the module. No exception leaves it.

#include "platform/gpu/imaging/OpenCvCodecTable.h"

#include <opencv2/imgcodecs.hpp>

#include <exception>

namespace {

void Decode(const std::uint8_t* bytes, std::size_t size, bool keepSixteenBits, cv::Mat* image)
{
    // cv::imdecode takes the bytes as one row, whose length is an int; the caller bounds it.
    const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<std::uint8_t*>(bytes));
    try {
        if (keepSixteenBits) {
            *image = cv::imdecode(encoded, cv::IMREAD_COLOR | cv::IMREAD_ANYDEPTH);
            // Only 16 bits are kept; floating-point and 32-bit samples are read as 8 bits.
            if (!image->empty() && (image->depth() == CV_8U || image->depth() == CV_16U))
                return;
        }
        *image = cv::imdecode(encoded, cv::IMREAD_COLOR);
    } catch (const std::exception&) {
        // A decoder that gives up throws (a cv::Exception, or memory running out).
        image->release();
    }
}

bool Encode(const char* extension, const cv::Mat* image, std::vector<unsigned char>* encoded)
{
    try {
        return cv::imencode(extension, *image, *encoded);
    } catch (const std::exception&) {
        return false;
    }
}

constexpr gpu::OpenCvCodecTable Table{gpu::OpenCvCodecTableVersion, Decode, Encode};

} // namespace

extern "C" __attribute__((visibility("default"))) const gpu::OpenCvCodecTable* FotoweldOpenCvCodecs()
{
    return &Table;
}
