#pragma once
// Reading a photo named by outside data (an open dialog, a project): the file must be a
// regular file, its header must claim a size the session can hold and show, and only then
// is it decoded. Every refusal names its cause.

#include "graphics/PhotoDepth.h"

#include <QString>

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <string>

struct ImageFileRead {
    enum class Status {
        Read,       // decoded and whole
        Missing,    // no file at the path
        Unreadable, // refused or not decodable: `cause` tells why
        Damaged,    // decoded, but part of the picture is missing: `cause` tells what
    };

    // R, G, B, A of 8 bits (A = 255) or, when asked for, B, G, R of 16 (PhotoDepth.h); empty
    // unless Read or Damaged.
    cv::Mat image;
    Status status = Status::Missing;
    QString cause; // a phrase for a message, empty when Read

    bool HasImage() const { return status == Status::Read || status == Status::Damaged; }
    // What a damaged photo shows, for a message: "It is " or "Each is " goes before it.
    static QString DamagedShowsText();
};

// What the session keeps per pixel of an image: the decoded photos, the merge's images,
// masks, textures, bitmaps and the result, as measured on a whole session (at most 36 bytes
// on 24 and 100 megapixels, bench/README.md), with room for Match tones' fitted copy.
constexpr std::uint64_t SessionBytesPerPixel = 40;

// The most pixels an image may have: the memory available to this process now (the
// machine's, its address space limit and its control group's), shared by the bytes a session
// needs per pixel, and at most the cap below.
std::uint64_t ImagePixelLimit();
// Caps ImagePixelLimit for the rest of the process: a fuzzer, whose projects may name any
// photo on the machine, renders every export at a small size.
void CapImagePixels(std::uint64_t pixels);

// A share of the one budget of pixels that the photos being decoded at once (on threads of
// their own) take together: each alone may fit in memory while both do not. It is granted
// when its pixels fit under `limit` beside the shares held already, and held while it lives.
class DecodingPixels {
public:
    DecodingPixels(std::uint64_t pixels, std::uint64_t limit);
    ~DecodingPixels();
    DecodingPixels(const DecodingPixels&) = delete;
    DecodingPixels& operator=(const DecodingPixels&) = delete;

    bool Granted() const { return pixels != 0; }
    // The pixels the other shares held when this one asked.
    std::uint64_t HeldByOthers() const { return others; }

private:
    std::uint64_t pixels = 0;
    std::uint64_t others = 0;
};

// Decodes the image at `path` (8-bit file-system bytes) as 8-bit R, G, B, A, after the checks
// above; refuses an image larger than `pixelLimit` pixels, together with the photos being
// decoded meanwhile, or wider or higher than a texture, and a file larger than its header's
// picture can need, read only as far as the header until then.
ImageFileRead DecodeImageFile(const std::string& path, std::uint64_t pixelLimit);
ImageFileRead DecodeImageFile(const std::string& path);
// The same with PhotoDepth::AsStored: a 16-bit PNG or TIFF keeps its 16 bits (CV_16UC3), and
// every pixel counts twice against `pixelLimit`.
ImageFileRead DecodeImageFile(const std::string& path, std::uint64_t pixelLimit, PhotoDepth depth);
