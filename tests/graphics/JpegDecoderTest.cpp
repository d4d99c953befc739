#include "graphics/JpegDecoder.h"
#include "tests/support/DecoderFiles.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using decoderfiles::Bytes;
using decoderfiles::CutAt;
using decoderfiles::Inserted;

// A smooth picture with detail in every channel, so that a wrong row, turn or channel shows.
cv::Mat Picture(int width, int height, int channels = 3)
{
    cv::Mat picture(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                picture.ptr(y)[x * channels + c] = uchar((x * (5 + c) + y * (3 + 2 * c) + (x * y) % 7 * c) % 256);
    return picture;
}

Bytes Encoded(const cv::Mat& picture, const std::vector<int>& parameters = {})
{
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes, parameters));
    return bytes;
}

// Through libjpeg, for what cv::imencode does not write: chroma sampling other than 2 x 2 and
// four components. `picture` is R, G, B or C, M, Y, K.
Bytes Compressed(const cv::Mat& picture, int lumaWide, int lumaHigh, J_COLOR_SPACE fileSpace = JCS_UNKNOWN)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = JDIMENSION(picture.cols);
    info.image_height = JDIMENSION(picture.rows);
    info.input_components = picture.channels();
    info.in_color_space = picture.channels() == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (fileSpace != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, fileSpace);
    info.comp_info[0].h_samp_factor = lumaWide;
    info.comp_info[0].v_samp_factor = lumaHigh;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < picture.rows; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.ptr(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(output, output + size);
    std::free(output);
    return bytes;
}

std::size_t Find(const Bytes& bytes, std::initializer_list<uchar> marker)
{
    return std::size_t(std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) - bytes.begin());
}

// Marker segments given after the start of the image, in order.
Bytes WithSegmentsFirst(Bytes jpeg, const std::vector<Bytes>& segments)
{
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
        jpeg = Inserted(jpeg, 2, *segment);
    return jpeg;
}

Bytes App1(const Bytes& data)
{
    const std::size_t length = data.size() + 2; // the length counts itself
    Bytes segment = data;
    segment.insert(segment.begin(), {0xFF, 0xE1, uchar(length >> 8), uchar(length & 0xFF)});
    return segment;
}

struct ExifEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value; // a SHORT lies in the first two bytes
};

// "Exif\0\0", a TIFF header in either byte order and IFD0 holding `entries`.
Bytes ExifBlock(bool littleEndian, const std::vector<ExifEntry>& entries)
{
    Bytes block{'E', 'x', 'i', 'f', 0, 0};
    const auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            const int shift = littleEndian ? 8 * i : 8 * (count - 1 - i);
            block.push_back(uchar(value >> shift));
        }
    };
    block.insert(block.end(), {uchar(littleEndian ? 'I' : 'M'), uchar(littleEndian ? 'I' : 'M')});
    put(0x2A, 2);
    put(8, 4);
    put(std::uint32_t(entries.size()), 2);
    for (const ExifEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, 4);
        if (entry.type == 3) {
            put(entry.value, 2);
            put(0, 2);
        } else {
            put(entry.value, 4);
        }
    }
    put(0, 4);
    return block;
}

constexpr std::uint16_t Short = 3;
constexpr std::uint16_t Ascii = 2;

ExifEntry Orientation(std::uint32_t value)
{
    return {0x0112, Short, 1, value};
}

Bytes Oriented(const Bytes& jpeg, std::vector<ExifEntry> entries, bool littleEndian = true)
{
    return WithSegmentsFirst(jpeg, {App1(ExifBlock(littleEndian, entries))});
}

// A baseline file without its Huffman tables, as motion JPEG frames are: the standard tables
// are meant, which cv::imencode also writes.
Bytes WithoutHuffmanTables(Bytes jpeg)
{
    for (std::size_t at = Find(jpeg, {0xFF, 0xC4}); at < jpeg.size(); at = Find(jpeg, {0xFF, 0xC4})) {
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        jpeg.erase(jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + 2 + length));
    }
    return jpeg;
}

struct SameAsOpenCvCase {
    std::string name;
    friend void PrintTo(const SameAsOpenCvCase& c, std::ostream* os) { *os << c.name; }
    Bytes file;
    cv::Size size; // as shown, after the orientation
};

std::vector<SameAsOpenCvCase> SameAsOpenCvCases()
{
    const Bytes colour = Encoded(Picture(24, 16));
    const Bytes large = Encoded(Picture(64, 48));
    std::vector<SameAsOpenCvCase> cases{
        {"Colour", colour, {24, 16}},
        {"Grey", Encoded(Picture(24, 16, 1)), {24, 16}},
        {"Progressive", Encoded(Picture(24, 16), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), {24, 16}},
        {"RestartMarkers", Encoded(Picture(40, 40), {cv::IMWRITE_JPEG_RST_INTERVAL, 1}), {40, 40}},
        {"OddSize", Encoded(Picture(17, 9)), {17, 9}},
        {"Chroma444", Compressed(Picture(17, 9), 1, 1), {17, 9}},
        {"Chroma422", Compressed(Picture(17, 9), 2, 1), {17, 9}},
        {"Chroma440", Compressed(Picture(17, 9), 1, 2), {17, 9}},
        {"Chroma411", Compressed(Picture(17, 9), 4, 1), {17, 9}},
        {"RgbComponents", Compressed(Picture(17, 9), 1, 1, JCS_RGB), {17, 9}},
        {"WithoutHuffmanTables", WithoutHuffmanTables(colour), {24, 16}},
        // libjpeg skips them with a warning, which must not reach stderr.
        {"StrayBytesBeforeAMarker", Inserted(colour, Find(colour, {0xFF, 0xDB}), {0x00, 0x01}), {24, 16}},
        // OpenCV repeats the last row decoded down to the bottom.
        {"CutShort", CutAt(large, large.size() / 2), {64, 48}},
        {"CutBeforeEndMarker", CutAt(large, large.size() - 2), {64, 48}},
        {"CutShortAndTurned", CutAt(Oriented(large, {Orientation(6)}), large.size() / 2), {48, 64}},
        // OpenCV reads IFD0 of the first APP1 marker only, and ends it at the first value that
        // lies outside the block: a camera make 100 bytes long at offset 5000.
        {"OrientationAfterAnUnreadableMake", Oriented(colour, {{0x010F, Ascii, 100, 5000}, Orientation(6)}), {24, 16}},
        {"OrientationAfterAReadableMake", Oriented(colour, {{0x010F, Ascii, 4, 0x41424300}, Orientation(6)}), {16, 24}},
        {"FirstOfTwoOrientations", Oriented(colour, {Orientation(8), Orientation(6)}), {16, 24}},
        {"OrientationInASecondApp1",
         WithSegmentsFirst(colour, {App1({'h', 't', 't', 'p', ':', '/', '/', 0}), App1(ExifBlock(true, {Orientation(6)}))}),
         {24, 16}},
        {"OrientationOutOfRange", Oriented(colour, {Orientation(9)}), {24, 16}},
        {"ShortApp1", WithSegmentsFirst(colour, {App1({'E', 'x', 'i', 'f', 0, 0})}), {24, 16}},
    };
    for (const bool littleEndian : {true, false}) {
        for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
            const cv::Size size = orientation >= 5 ? cv::Size(16, 24) : cv::Size(24, 16);
            cases.push_back({"Orientation" + std::to_string(orientation) + (littleEndian ? "LittleEndian" : "BigEndian"),
                             Oriented(colour, {Orientation(orientation)}, littleEndian), size});
        }
    }
    return cases;
}

class JpegDecoderSameAsOpenCvTest : public testing::TestWithParam<SameAsOpenCvCase> {};

TEST_P(JpegDecoderSameAsOpenCvTest, GivesTheBytesOfImdecodeInRedGreenBlueAlphaSilently)
{
    const Bytes& file = GetParam().file;
    testing::internal::CaptureStderr();
    const cv::Mat decoded = DecodeJpegToRGBA(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(decoded.empty());
    const cv::Mat expected = decoderfiles::DecodedByOpenCv(file);
    ASSERT_EQ(decoded.type(), CV_8UC4);
    ASSERT_EQ(decoded.size(), GetParam().size);
    ASSERT_EQ(expected.size(), GetParam().size);
    EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegDecoderSameAsOpenCvTest, testing::ValuesIn(SameAsOpenCvCases()),
                         [](const testing::TestParamInfo<SameAsOpenCvCase>& info) { return info.param.name; });

struct DeclinedCase {
    std::string name;
    friend void PrintTo(const DeclinedCase& c, std::ostream* os) { *os << c.name; }
    Bytes file;
};

Bytes WithByte(Bytes bytes, std::size_t at, uchar value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<DeclinedCase> DeclinedCases()
{
    const Bytes colour = Encoded(Picture(24, 16));
    const std::size_t frame = Find(colour, {0xFF, 0xC0});
    const std::size_t scan = Find(colour, {0xFF, 0xDA});
    cv::Mat noise(1, 300, CV_8UC1);
    cv::randu(noise, 0, 256);
    Bytes garbage(noise.data, noise.data + noise.total());
    Bytes signatureThenGarbage{0xFF, 0xD8, 0xFF};
    signatureThenGarbage.insert(signatureThenGarbage.end(), garbage.begin(), garbage.end());
    const Bytes progressive = Encoded(Picture(64, 48), {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    return {
        {"Cmyk", Compressed(Picture(17, 9, 4), 1, 1)},
        {"Ycck", Compressed(Picture(17, 9, 4), 1, 1, JCS_YCCK)},
        {"Empty", {}},
        {"Garbage", garbage},
        {"SignatureThenGarbage", signatureThenGarbage},
        // libjpeg skips the stray byte with a warning; OpenCV does not take the file for a JPEG.
        {"StrayByteAfterStart", Inserted(colour, 2, {0x00})},
        {"DamagedFrameLength", WithByte(colour, frame + 3, 0x05)},
        {"TwelveBitSamples", WithByte(colour, frame + 4, 12)},
        {"HeaderOnly", CutAt(colour, scan)},
        // No row decoded: OpenCV's rows would be whatever its buffer held.
        {"CutBeforeTheFirstRow", CutAt(colour, scan + 20)},
        // OpenCV fails on a progressive file whose scans end early.
        {"ProgressiveCutShort", CutAt(progressive, progressive.size() / 2)},
    };
}

class JpegDecoderDeclineTest : public testing::TestWithParam<DeclinedCase> {};

TEST_P(JpegDecoderDeclineTest, GivesNothingAndWritesNoMessage)
{
    testing::internal::CaptureStderr();
    const cv::Mat decoded = DecodeJpegToRGBA(GetParam().file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(decoded.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, JpegDecoderDeclineTest, testing::ValuesIn(DeclinedCases()),
                         [](const testing::TestParamInfo<DeclinedCase>& info) { return info.param.name; });

} // namespace
