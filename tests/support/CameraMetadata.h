#pragma once
// Photos that carry what a camera and an editor put into them (a colour profile, camera
// tags, an orientation, a thumbnail, XMP), made by the tests, and the reading back of what
// a written file carries, both with exiv2.

#include <exiv2/exiv2.hpp>

#include <string>
#include <vector>

namespace testsupport {

struct CameraMetadata {
    std::vector<Exiv2::byte> iccProfile;
    std::string make;
    std::string model;
    std::string dateTimeOriginal;
    long orientation = 0; // 0: no Orientation tag
    long pixelWidth = 0;  // Exif.Photo.PixelXDimension, 0 when absent
    long pixelHeight = 0;
    bool hasThumbnail = false;
    std::string xmpOrientation; // empty when absent
    std::string xmpCreator;
    bool IsEmpty() const
    {
        return iccProfile.empty() && make.empty() && model.empty() && dateTimeOriginal.empty() && orientation == 0
            && xmpCreator.empty();
    }
};

// A small profile with a well-formed header (size, 'acsp' signature, no tags) and bytes
// that show whether it came through whole.
inline std::vector<Exiv2::byte> TestIccProfile()
{
    std::vector<Exiv2::byte> profile(132 + 40);
    const auto size = uint32_t(profile.size());
    profile[0] = Exiv2::byte(size >> 24);
    profile[1] = Exiv2::byte(size >> 16);
    profile[2] = Exiv2::byte(size >> 8);
    profile[3] = Exiv2::byte(size);
    profile[12] = 'm';
    profile[13] = 'n';
    profile[14] = 't';
    profile[15] = 'r';
    profile[36] = 'a';
    profile[37] = 'c';
    profile[38] = 's';
    profile[39] = 'p';
    for (size_t i = 132; i < profile.size(); ++i)
        profile[i] = Exiv2::byte(i * 7);
    return profile;
}

// What a camera would have written into the photo at `path`, rotated by `orientation`.
inline CameraMetadata TestCameraMetadata(long orientation = 6)
{
    CameraMetadata camera;
    camera.iccProfile = TestIccProfile();
    camera.make = "Quillcam";
    camera.model = "QC-24 Mark II";
    camera.dateTimeOriginal = "2024:05:17 09:41:26";
    camera.orientation = orientation;
    camera.pixelWidth = 4000;
    camera.pixelHeight = 6000;
    camera.hasThumbnail = true;
    camera.xmpOrientation = std::to_string(orientation);
    camera.xmpCreator = "A. Photographer";
    return camera;
}

// A thumbnail for IFD1: the smallest JPEG will do for a reader that only looks for it.
inline std::vector<Exiv2::byte> TinyJpeg()
{
    return {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9};
}

// Writes `camera` into the existing image file at `path`.
inline void WriteCameraMetadata(const std::string& path, const CameraMetadata& camera)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = camera.make;
    exif["Exif.Image.Model"] = camera.model;
    exif["Exif.Photo.DateTimeOriginal"] = camera.dateTimeOriginal;
    exif["Exif.Image.Orientation"] = uint16_t(camera.orientation);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(camera.pixelWidth);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(camera.pixelHeight);
    if (camera.hasThumbnail) {
        const std::vector<Exiv2::byte> thumbnail = TinyJpeg();
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), long(thumbnail.size()));
    }
    image->setExifData(exif);
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = camera.xmpOrientation;
    xmp["Xmp.dc.creator"] = camera.xmpCreator;
    image->setXmpData(xmp);
    Exiv2::DataBuf profile(camera.iccProfile.data(), long(camera.iccProfile.size()));
    image->setIccProfile(profile);
    image->writeMetadata();
}

inline std::string ExifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : found->toString();
}

inline long ExifNumber(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? 0 : found->toLong();
}

inline std::string XmpText(const Exiv2::XmpData& xmp, const char* key)
{
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    return found == xmp.end() ? std::string() : found->toString();
}

// What the file at `path` carries.
inline CameraMetadata ReadCameraMetadata(const std::string& path)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    CameraMetadata camera;
    if (image->iccProfileDefined()) {
        const Exiv2::DataBuf* profile = image->iccProfile();
        camera.iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
    }
    const Exiv2::ExifData& exif = image->exifData();
    camera.make = ExifText(exif, "Exif.Image.Make");
    camera.model = ExifText(exif, "Exif.Image.Model");
    camera.dateTimeOriginal = ExifText(exif, "Exif.Photo.DateTimeOriginal");
    camera.orientation = ExifNumber(exif, "Exif.Image.Orientation");
    camera.pixelWidth = ExifNumber(exif, "Exif.Photo.PixelXDimension");
    camera.pixelHeight = ExifNumber(exif, "Exif.Photo.PixelYDimension");
    Exiv2::ExifData copy = exif;
    camera.hasThumbnail = Exiv2::ExifThumbC(copy).copy().size_ > 0;
    camera.xmpOrientation = XmpText(image->xmpData(), "Xmp.tiff.Orientation");
    camera.xmpCreator = XmpText(image->xmpData(), "Xmp.dc.creator");
    return camera;
}

} // namespace testsupport
