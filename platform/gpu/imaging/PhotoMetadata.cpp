#include "platform/gpu/imaging/PhotoMetadata.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/WIC.h"

#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>
#include <vector>

namespace gpu {

struct PhotoMetadata::Content {
    std::vector<Exiv2::byte> iccProfile;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

namespace {

// Tags that describe how the source file stored its pixels (and its profile, which travels
// on its own); the written file has its own, or none.
const char* const SourceStructureKeys[] = {
    "Exif.Image.NewSubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
    "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration", "Exif.Image.TileWidth",
    "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
    "Exif.Image.SubIFDs", "Exif.Image.InterColorProfile",
};

// exiv2 writes its warnings to standard error unless told otherwise; XMP needs its
// toolkit started once per process.
void PrepareLibrary()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

void EraseKey(Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        exif.erase(found);
}

void FitExifToResult(Exiv2::ExifData& exif, int width, int height)
{
    if (exif.empty())
        return;
    Exiv2::ExifThumb(exif).erase();
    for (const char* key : SourceStructureKeys)
        EraseKey(exif, key);
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
}

// XMP repeats some Exif values; those it carries are made to agree.
void FitXmpToResult(Exiv2::XmpData& xmp, int width, int height)
{
    const auto setIfPresent = [&xmp](const char* key, int value) {
        if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end())
            xmp[key] = std::to_string(value);
    };
    setIfPresent("Xmp.tiff.Orientation", 1);
    setIfPresent("Xmp.tiff.ImageWidth", width);
    setIfPresent("Xmp.tiff.ImageLength", height);
    setIfPresent("Xmp.exif.PixelXDimension", width);
    setIfPresent("Xmp.exif.PixelYDimension", height);
    const std::string thumbnails = "Xmp.xmp.Thumbnails";
    for (auto datum = xmp.begin(); datum != xmp.end();) {
        if (datum->key().compare(0, thumbnails.size(), thumbnails) == 0)
            datum = xmp.erase(datum);
        else
            ++datum;
    }
}

} // namespace

HRESULT PhotoMetadata::Read(const std::string& path, PhotoMetadata& metadata)
{
    metadata.content.reset();
    if (const HRESULT fault = TakeFault("PhotoMetadata::Read"); FAILED(fault))
        return fault;
    PrepareLibrary();
    try {
        Exiv2::BasicIo::AutoPtr file(new Exiv2::FileIo(path));
        // A format exiv2 does not know (PPM, ...) has nothing it could carry.
        if (Exiv2::ImageFactory::getType(*file) == Exiv2::ImageType::none)
            return S_OK;
        const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file);
        image->readMetadata();
        auto content = std::make_shared<Content>();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* profile = image->iccProfile();
            content->iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
        }
        content->exif = image->exifData();
        content->xmp = image->xmpData();
        content->iptc = image->iptcData();
        if (!content->iccProfile.empty() || !content->exif.empty() || !content->xmp.empty()
            || !content->iptc.empty())
            metadata.content = std::move(content);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return WINCODEC_ERR_BADMETADATAHEADER;
    }
}

HRESULT PhotoMetadata::WriteInto(std::vector<unsigned char>& file, int width, int height) const
{
    if (!content)
        return S_OK;
    PrepareLibrary();
    try {
        const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        Exiv2::ExifData exif = content->exif;
        FitExifToResult(exif, width, height);
        Exiv2::XmpData xmp = content->xmp;
        FitXmpToResult(xmp, width, height);
        image->setExifData(exif);
        image->setXmpData(xmp);
        image->setIptcData(content->iptc);
        if (!content->iccProfile.empty()) {
            Exiv2::DataBuf profile(content->iccProfile.data(), long(content->iccProfile.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& written = image->io();
        if (written.open() != 0)
            return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        const auto* bytes = written.mmap();
        file.assign(bytes, bytes + written.size());
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

} // namespace gpu
