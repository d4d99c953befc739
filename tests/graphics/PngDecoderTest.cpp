/*
 * Compares DecodePngToRGBA() with OpenCV's reading of the same bytes, using files built in memory.
 * A Png value describes a file, Written() encodes it with libpng, and small helpers then insert
 * chunks, flip bits or cut the end off. One list holds files whose pixels must equal OpenCV's, the
 * other files for which the decoder must return an empty image. Both tests also require that the
 * decoder writes nothing to stderr.
 */
#include "graphics/PngDecoder.h"
#include "tests/support/DecoderFiles.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using decoderfiles::Bytes;
using decoderfiles::CutAt;
using decoderfiles::Inserted;

// What a test file holds; its samples follow a pattern with detail in every byte, so that a
// wrong row, channel or expansion shows. Set by chained calls: Png().Depth(16).Interlaced().
struct Png {
    // 17 is not a multiple of eight, so rows with fewer than 8 bits a sample end in a partly used
    // byte.
    int width = 17;
    int height = 9;
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    Bytes paletteAlphas; // tRNS of a palette
    std::optional<png_color_16> transparentColour; // tRNS of grey or colour
    Bytes exif; // an eXIf chunk, before the image data
    bool text = false; // a tEXt and a zTXt chunk

    // Each setter returns a changed copy, so calls chain on a temporary and leave the value they
    // started from as it was.
    Png Size(int w, int h) const { Png p = *this; p.width = w; p.height = h; return p; }
    Png Depth(int d) const { Png p = *this; p.depth = d; return p; }
    Png Colour(int type) const { Png p = *this; p.colourType = type; return p; }
    Png Interlaced() const { Png p = *this; p.interlaced = true; return p; }
    Png PaletteAlphas(Bytes alphas) const { Png p = *this; p.paletteAlphas = std::move(alphas); return p; }
    Png TransparentValue(png_uint_16 value) const
    {
        Png p = *this;
        p.transparentColour = png_color_16{};
        // libpng takes gray for grey images and red, green and blue for colour ones; setting all
        // four lets one call serve both.
        p.transparentColour->red = p.transparentColour->green = p.transparentColour->blue = p.transparentColour->gray = value;
        return p;
    }
    Png Exif(Bytes block) const { Png p = *this; p.exif = std::move(block); return p; }
    Png Text() const { Png p = *this; p.text = true; return p; }
};

int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    // Grey has one sample a pixel, and so has a palette image, whose sample is the index.
    default:
        return 1;
    }
}

void Append(png_structp png, png_bytep data, std::size_t size)
{
    // The pointer is the Bytes object that Written() registers with png_set_write_fn(); libpng
    // calls this once for each piece of output.
    Bytes& bytes = *static_cast<Bytes*>(png_get_io_ptr(png));
    bytes.insert(bytes.end(), data, data + size);
}

// Empty but needed: given a null flush function, libpng falls back to one that treats the output
// pointer as a FILE.
void Flush(png_structp) {}

// Where the chunk named `name` starts (at its length), or the size of the file.
std::size_t FindChunk(const Bytes& png, const std::string& name)
{
    // The search finds the name, which follows a four-byte length, hence the minus 4. In a plain
    // file IHDR stands at byte 12, so the result is 8, right behind the signature.
    return std::size_t(std::search(png.begin(), png.end(), name.begin(), name.end()) - png.begin()) - 4;
}

// A complete chunk of `name` holding `data` (less than 256 bytes), with its CRC.
Bytes Chunk(const char (&name)[5], const Bytes& data)
{
    // The length is a four-byte big-endian number of which only the last byte is filled, which is
    // where the limit of 255 data bytes comes from. The array parameter of five accepts just a
    // four-letter name and its terminator.
    Bytes chunk{0, 0, 0, uchar(data.size()), uchar(name[0]), uchar(name[1]), uchar(name[2]), uchar(name[3])};
    chunk.resize(chunk.size() + data.size());
    std::copy(data.begin(), data.end(), chunk.end() - std::ptrdiff_t(data.size()));
    // The CRC covers the name and the data but not the length, so it starts at byte 4. Three data
    // bytes give a chunk of 8 + 3 + 4 = 15 bytes.
    const auto crc = std::uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
    for (const int shift : {24, 16, 8, 0})
        chunk.push_back(uchar(crc >> shift));
    return chunk;
}

// Encodes the described file into memory. Header, palette, transparency and text are set on the
// info structure first, because png_write_info() writes them ahead of the rows.
Bytes Written(const Png& file)
{
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(file.width), png_uint_32(file.height), file.depth, file.colourType,
                 file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // As many entries as the depth can index, 4 for a depth of 2. The colours differ per channel,
    // entry 1 being (3, 254, 7), so that an index or channel mix-up shows.
    std::vector<png_color> palette(std::size_t(1) << file.depth);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {png_byte(i * 3), png_byte(255 - i), png_byte(i * 7)};
    if (file.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!file.paletteAlphas.empty())
        png_set_tRNS(png, info, file.paletteAlphas.data(), int(file.paletteAlphas.size()), nullptr);
    // Unlike the palette's alpha list above, grey and colour files name a single sample value as
    // transparent, so the list stays null.
    if (file.transparentColour) {
        png_color_16 colour = *file.transparentColour;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_text texts[2]{};
    if (file.text) {
        texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        for (png_text& text : texts) {
            text.key = const_cast<char*>("Comment");
            text.text = const_cast<char*>("a comment of a few words");
        }
        png_set_text(png, info, texts, 2);
    }
    png_write_info(png, info);
    // Rounds up to whole bytes: 17 grey pixels of 1 bit take (17 + 7) / 8 = 3 bytes, and 17 RGB
    // pixels of 8 bits take 51.
    const std::size_t rowBytes = (std::size_t(file.width) * Channels(file.colourType) * file.depth + 7) / 8;
    std::vector<Bytes> samples(std::size_t(file.height), Bytes(rowBytes));
    std::vector<png_bytep> rows;
    for (std::size_t y = 0; y < samples.size(); ++y) {
        // Fills bytes, whatever the depth, so at 16 bits the two halves of a sample differ too.
        // Byte 2 of row 1 is 74 + 11 + 6 = 91.
        for (std::size_t x = 0; x < rowBytes; ++x)
            samples[y][x] = uchar(x * 37 + y * 11 + (x * y) % 5 * 3);
        // The pointers stay good because samples got its full size above and does not grow.
        rows.push_back(samples[y].data());
    }
    // For an interlaced file libpng makes all the Adam7 passes over the rows itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // libpng would write an eXIf chunk both before and after the image data.
    if (!file.exif.empty())
        bytes = Inserted(bytes, FindChunk(bytes, "IDAT"), Chunk("eXIf", file.exif));
    return bytes;
}

// A picture with detail in every channel, B, G, R (and A), as OpenCV writes it.
cv::Mat Picture(int width, int height, int type)
{
    cv::Mat picture(height, width, type);
    // The upper bound is exclusive, so the full range of 8 or 16 bits is used.
    cv::randu(picture, 0, type == CV_16UC3 ? 65536 : 256);
    return picture;
}

Bytes Encoded(const cv::Mat& picture)
{
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return bytes;
}

Bytes Flipped(Bytes png, std::size_t at)
{
    // The chunk's CRC is left as it was, so a flip inside a chunk's data makes that chunk fail its
    // check.
    png[at] ^= 0x01;
    return png;
}

// "II" or "MM", the TIFF mark and IFD0 holding one orientation. The ways OpenCV's reader
// finds an orientation or misses it are the JPEG decoder's tests; they share the reader.
Bytes OrientationExif(bool littleEndian, uchar orientation)
{
    // Eight bytes of header, a count of one entry, a 12-byte entry and four zero bytes for no
    // further directory: 26 in all. The entry is tag 0x0112, type 3 (a 16-bit number), count 1.
    if (littleEndian)
        return {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
    // The 16-bit value sits at the front of its four-byte field, so here the orientation is the
    // second byte of the field and above it is the first.
    return {'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
}

// `png` with an eXIf chunk of `exif` after its image data.
Bytes WithExifAfterTheImage(const Bytes& png, const Bytes& exif)
{
    // The closing IEND chunk has no data and takes 12 bytes: length, name and CRC. Inserting there
    // puts the new chunk directly in front of it.
    return Inserted(png, png.size() - 12, Chunk("eXIf", exif));
}

struct SameAsOpenCvCase {
    std::string name;
    friend void PrintTo(const SameAsOpenCvCase& c, std::ostream* os) { *os << c.name; }
    // The whole file as bytes; the expected pixels are not stored but come from OpenCV while the
    // test runs.
    Bytes file;
};

std::vector<SameAsOpenCvCase> SameAsOpenCvCases()
{
    // Kept so that the damaged variant can look up its tEXt chunk in the same bytes. Offset 10
    // from the chunk's start is the third byte of its data, after the length and the name.
    const Bytes texted = Written(Png().Text());
    std::vector<SameAsOpenCvCase> cases{
        {"WrittenByOpenCv", Encoded(Picture(24, 16, CV_8UC3))},
        {"WrittenByOpenCvWithAlpha", Encoded(Picture(24, 16, CV_8UC4))},
        {"WrittenByOpenCvGrey", Encoded(Picture(24, 16, CV_8UC1))},
        {"WrittenByOpenCvSixteenBits", Encoded(Picture(24, 16, CV_16UC3))},
        {"Rgb", Written(Png())},
        {"Rgb16", Written(Png().Depth(16))},
        // Alpha is dropped, not composited over black or a background.
        {"Rgba", Written(Png().Colour(PNG_COLOR_TYPE_RGB_ALPHA))},
        {"Rgba16", Written(Png().Depth(16).Colour(PNG_COLOR_TYPE_RGB_ALPHA))},
        {"RgbWithATransparentColour", Written(Png().TransparentValue(37))},
        {"Grey", Written(Png().Colour(PNG_COLOR_TYPE_GRAY))},
        {"Grey16", Written(Png().Depth(16).Colour(PNG_COLOR_TYPE_GRAY))},
        {"Grey1", Written(Png().Depth(1).Colour(PNG_COLOR_TYPE_GRAY))},
        {"Grey2", Written(Png().Depth(2).Colour(PNG_COLOR_TYPE_GRAY))},
        {"Grey4", Written(Png().Depth(4).Colour(PNG_COLOR_TYPE_GRAY))},
        {"Grey4WithATransparentValue", Written(Png().Depth(4).Colour(PNG_COLOR_TYPE_GRAY).TransparentValue(3))},
        {"GreyAlpha", Written(Png().Colour(PNG_COLOR_TYPE_GRAY_ALPHA))},
        {"GreyAlpha16", Written(Png().Depth(16).Colour(PNG_COLOR_TYPE_GRAY_ALPHA))},
        {"Palette", Written(Png().Colour(PNG_COLOR_TYPE_PALETTE))},
        {"PaletteWithTransparency", Written(Png().Colour(PNG_COLOR_TYPE_PALETTE).PaletteAlphas({0, 128, 255, 7, 64}))},
        {"Palette1", Written(Png().Depth(1).Colour(PNG_COLOR_TYPE_PALETTE))},
        {"Palette2WithTransparency", Written(Png().Depth(2).Colour(PNG_COLOR_TYPE_PALETTE).PaletteAlphas({0, 9}))},
        {"Palette4", Written(Png().Depth(4).Colour(PNG_COLOR_TYPE_PALETTE))},
        {"InterlacedRgb", Written(Png().Size(23, 19).Interlaced())},
        {"InterlacedRgba16", Written(Png().Size(23, 19).Depth(16).Colour(PNG_COLOR_TYPE_RGB_ALPHA).Interlaced())},
        {"InterlacedGrey1", Written(Png().Size(23, 19).Depth(1).Colour(PNG_COLOR_TYPE_GRAY).Interlaced())},
        {"InterlacedPalette4", Written(Png().Size(23, 19).Depth(4).Colour(PNG_COLOR_TYPE_PALETTE).Interlaced())},
        // Smaller than Adam7's first pass in both directions.
        {"InterlacedOnePixel", Written(Png().Size(1, 1).Interlaced())},
        {"OneRow", Written(Png().Size(31, 1).Depth(2).Colour(PNG_COLOR_TYPE_GRAY))},
        {"OneColumn", Written(Png().Size(1, 13).Colour(PNG_COLOR_TYPE_RGB_ALPHA))},
        {"WithText", texted},
        // libpng drops an ancillary chunk whose CRC is wrong, with a warning.
        {"TextWithABadCrc", Flipped(texted, FindChunk(texted, "tEXt") + 10)},
        {"UnknownChunkAfterTheImage", Inserted(Written(Png()), Written(Png()).size() - 12, Chunk("teSt", {1, 2, 3}))},
        // libpng drops an eXIf chunk of another byte order.
        {"ExifOfAnUnknownByteOrder", Written(Png().Exif({'I', 'M', 0x2A, 0, 8, 0, 0, 0}))},
    };
    // Two byte orders, eight orientations and two chunk positions add 32 cases. Orientations 5 to
    // 8 swap width and height, which the size comparison in the test catches.
    for (const bool littleEndian : {true, false}) {
        const std::string order = littleEndian ? "LittleEndian" : "BigEndian";
        for (uchar orientation = 1; orientation <= 8; ++orientation) {
            const Bytes exif = OrientationExif(littleEndian, orientation);
            const std::string name = "Orientation" + std::to_string(orientation) + order;
            cases.push_back({name, Written(Png().Exif(exif))});
            cases.push_back({name + "AfterTheImage", WithExifAfterTheImage(Written(Png()), exif)});
        }
    }
    return cases;
}

class PngDecoderSameAsOpenCvTest : public testing::TestWithParam<SameAsOpenCvCase> {};

// The pixels must be equal, not close: the largest difference allowed is 0.
TEST_P(PngDecoderSameAsOpenCvTest, GivesTheBytesOfImdecodeInRedGreenBlueAlphaSilently)
{
    const Bytes& file = GetParam().file;
    // libpng's default handlers print warnings and errors to stderr. The capture surrounds only
    // the tested decoder and ends before OpenCV reads the file, so OpenCV's messages do not count.
    testing::internal::CaptureStderr();
    const cv::Mat decoded = DecodePngToRGBA(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(decoded.empty());
    const cv::Mat expected = decoderfiles::DecodedByOpenCv(file);
    // Without this, a file that OpenCV cannot read would look like a fault in the decoder's size.
    ASSERT_FALSE(expected.empty());
    // Type and size must agree before cv::norm, which throws on images that do not match.
    ASSERT_EQ(decoded.type(), CV_8UC4);
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Files, PngDecoderSameAsOpenCvTest, testing::ValuesIn(SameAsOpenCvCases()),
                         [](const testing::TestParamInfo<SameAsOpenCvCase>& info) { return info.param.name; });

struct DeclinedCase {
    std::string name;
    friend void PrintTo(const DeclinedCase& c, std::ostream* os) { *os << c.name; }
    Bytes file;
    // Tells files that are broken for both readers from files that only this decoder leaves alone,
    // such as a JPEG.
    bool openCvReadsIt; // false: OpenCV fails too
};

std::vector<DeclinedCase> DeclinedCases()
{
    const Bytes rgb = Written(Png().Size(64, 48));
    // Offsets in the list count from the start of the file or of this chunk. Byte 16 is the first
    // of the width, after the 8-byte signature and the header chunk's length and name; data + 12
    // is the fifth byte of compressed data.
    const std::size_t data = FindChunk(rgb, "IDAT");
    Bytes jpeg;
    EXPECT_TRUE(cv::imencode(".jpg", Picture(8, 8, CV_8UC3), jpeg));
    return {
        {"Empty", {}, false},
        {"Jpeg", jpeg, true},
        {"SignatureOnly", CutAt(rgb, 8), false},
        {"HeaderCutShort", CutAt(rgb, 20), false},
        {"HeaderWithABadCrc", Flipped(rgb, 16), false},
        {"TextBeforeTheHeader", Inserted(rgb, 8, Chunk("tEXt", {'a', 0, 'b'})), false},
        {"ImageDataWithABadCrc", Flipped(rgb, data + 12), false},
        {"CutInTheImageData", CutAt(rgb, data + 40), false},
        {"CutBeforeTheEndChunk", CutAt(rgb, rgb.size() - 12), false},
        // libpng would allocate the 1.4 GB the length claims before finding the bytes missing.
        {"ExifLongerThanTheFile", Inserted(rgb, data, {0x55, 0, 0, 0x1A, 'e', 'X', 'I', 'f', 'I', 'I', 0x2A, 0}), false},
        // Which of the two orientations OpenCV applies is not known.
        {"ExifBeforeAndAfterTheImage", WithExifAfterTheImage(Written(Png().Exif(OrientationExif(true, 6))), OrientationExif(true, 8)), true},
    };
}

class PngDecoderDeclineTest : public testing::TestWithParam<DeclinedCase> {};

TEST_P(PngDecoderDeclineTest, GivesNothingAndWritesNoMessage)
{
    testing::internal::CaptureStderr();
    // An empty image is the whole answer for a declined file; an exception would fail the test.
    const cv::Mat decoded = DecodePngToRGBA(GetParam().file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(decoded.empty());
    // The empty file is not handed to imdecode, so its flag is not compared.
    if (!GetParam().file.empty()) {
        // Checks the list itself: OpenCV's result must be empty exactly when the case says it
        // cannot read the file.
        EXPECT_EQ(cv::imdecode(GetParam().file, cv::IMREAD_COLOR).empty(), !GetParam().openCvReadsIt);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngDecoderDeclineTest, testing::ValuesIn(DeclinedCases()),
                         [](const testing::TestParamInfo<DeclinedCase>& info) { return info.param.name; });

} // namespace
