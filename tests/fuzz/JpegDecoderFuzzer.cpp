// libFuzzer target: a file given to the JPEG decoder, checked against OpenCV's pixels.

#include "graphics/JpegDecoder.h"
#include "tests/fuzz/DecoderAgainstOpenCv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::CheckAgainstOpenCv({data, size}, DecodeJpegToRGBA);
}
