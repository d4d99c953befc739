/*
 * Carries a photo's ICC profile, Exif, XMP and IPTC from its source file into the encoded bytes of
 * a result. Read fills a Content through libheif for HEIF files and through exiv2 for the other
 * types it knows, drops the tags about pixel storage, and publishes the Content only if something
 * is left. WriteInto copies that Content, fits the copies to the result's size and upright
 * orientation, and has exiv2 rewrite the file in memory. Helpers report trouble by throwing; the
 * two public methods turn exceptions into HRESULTs. Both run PrepareLibrary before they touch
 * exiv2.
 */
#include "platform/gpu/imaging/PhotoMetadata.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/WIC.h"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace gpu {

// Defined here so that the exiv2 types stay out of the header. Once Read has stored it, it is
// reached through a pointer to const that copies of PhotoMetadata share.
struct PhotoMetadata::Content {
    // Raw profile bytes; empty means the photo has no profile, and WriteInto then sets none.
    std::vector<Exiv2::byte> iccProfile;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    // Filled on the exiv2 path of Read; a HEIF file leaves it empty.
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
    "Exif.Image.SubIFDs", "Exif.Image.InterColorProfile", "Exif.Image.Predictor", "Exif.Image.SampleFormat",
    "Exif.Image.ExtraSamples",
};

// exiv2 writes its warnings to standard error unless told otherwise; XMP needs its
// toolkit started once per process.
void PrepareLibrary()
{
    // Read and WriteInto may come first on different threads; call_once lets one of them do the
    // setup while the others wait for it to end.
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// Erasing the end iterator would be undefined, so an absent key is left alone.
void EraseKey(Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        exif.erase(found);
}

// Makes Exif copied from the source true for the result, whose pixels are already upright and may
// have another size.
void FitExifToResult(Exiv2::ExifData& exif, int width, int height)
{
    // The assignments below create missing tags, so without this return a photo that had no Exif
    // would gain a block of three tags.
    if (exif.empty())
        return;
    // The embedded thumbnail shows the source picture, not the result.
    Exiv2::ExifThumb(exif).erase();
    // 1 means upright. Keeping a source value such as 6 would make viewers turn the finished image
    // again. The cast picks the value's Exif type, SHORT here and LONG for the dimensions.
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
}

// XMP repeats some Exif values; those it carries are made to agree.
void FitXmpToResult(Exiv2::XmpData& xmp, int width, int height)
{
    // Indexing with a missing key would add it, hence the search first.
    const auto setIfPresent = [&xmp](const char* key, int value) {
        if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end())
            xmp[key] = std::to_string(value);
    };
    setIfPresent("Xmp.tiff.Orientation", 1);
    setIfPresent("Xmp.tiff.ImageWidth", width);
    setIfPresent("Xmp.tiff.ImageLength", height);
    setIfPresent("Xmp.exif.PixelXDimension", width);
    setIfPresent("Xmp.exif.PixelYDimension", height);
    // Thumbnails are an array whose items have longer keys, such as Xmp.xmp.Thumbnails[1], so the
    // comparison is by prefix. The loop moves on from the iterator that erase returns, as the
    // erased one is no longer valid.
    const std::string thumbnails = "Xmp.xmp.Thumbnails";
    for (auto datum = xmp.begin(); datum != xmp.end();) {
        if (datum->key().compare(0, thumbnails.size(), thumbnails) == 0)
            datum = xmp.erase(datum);
        else
            ++datum;
    }
}

// libheif takes a file by the brands of its first box, which lie within these bytes.
constexpr std::streamsize HeifTypeBoxBytes = 64;

// Judges by content, not by the file's extension. For a file shorter than the buffer, gcount
// limits the check to the bytes really read; the rest of the buffer is uninitialised.
bool IsHeifFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::uint8_t start[HeifTypeBoxBytes];
    file.read(reinterpret_cast<char*>(start), HeifTypeBoxBytes);
    return heif_check_filetype(start, int(file.gcount())) == heif_filetype_yes_supported;
}

// These deleters let unique_ptr free libheif's plain pointers when a helper below throws midway.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

// Returns the ICC bytes, or nothing when the image has no profile or describes its colours in
// another way, such as by nclx code numbers. A profile that is present but cannot be read throws,
// so Read fails instead of quietly losing the colours.
std::vector<Exiv2::byte> HeifProfile(const heif_image_handle* image)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(image);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    std::vector<Exiv2::byte> profile(heif_image_handle_get_raw_color_profile_size(image));
    if (heif_image_handle_get_raw_color_profile(image, profile.data()).code != heif_error_Ok)
        throw std::runtime_error("unreadable colour profile");
    return profile;
}

// The blocks of `type` ("Exif", "mime") of the image, each whole.
std::vector<std::vector<Exiv2::byte>> HeifMetadataBlocks(const heif_image_handle* image, const char* type)
{
    // The list is sized from the reported count, with a negative count taken as zero, and then cut
    // to the number of IDs actually filled in.
    std::vector<heif_item_id> ids(size_t(std::max(0, heif_image_handle_get_number_of_metadata_blocks(image, type))));
    ids.resize(size_t(heif_image_handle_get_list_of_metadata_block_IDs(image, type, ids.data(), int(ids.size()))));
    std::vector<std::vector<Exiv2::byte>> blocks;
    for (const heif_item_id id : ids) {
        // A mime item can hold any content type; XMP is the one marked application/rdf+xml.
        // Comparing with string_view compares the characters, not the pointers.
        if (type == std::string_view("mime")
            && heif_image_handle_get_metadata_content_type(image, id) != std::string_view("application/rdf+xml"))
            continue;
        std::vector<Exiv2::byte> block(heif_image_handle_get_metadata_size(image, id));
        if (heif_image_handle_get_metadata(image, id, block.data()).code != heif_error_Ok)
            throw std::runtime_error("unreadable metadata block");
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// A HEIF Exif block starts with the offset, 32 bits big-endian, from its end to the TIFF header.
void DecodeHeifExif(const std::vector<Exiv2::byte>& block, Exiv2::ExifData& exif)
{
    constexpr size_t OffsetBytes = 4;
    // Also keeps the subtraction in the next check from wrapping below zero.
    if (block.size() < OffsetBytes)
        throw std::runtime_error("Exif block cut short");
    // With the bytes 0, 0, 0, 6 the offset is 6, which skips an "Exif" marker and its two zero
    // bytes, and the TIFF header lies at 4 + 6 = 10.
    const size_t offset = size_t(block[0]) << 24 | size_t(block[1]) << 16 | size_t(block[2]) << 8 | block[3];
    if (offset > block.size() - OffsetBytes)
        throw std::runtime_error("Exif block cut short");
    const size_t header = OffsetBytes + offset;
    Exiv2::ExifParser::decode(exif, block.data() + header, uint32_t(block.size() - header));
}

// exiv2 does not read HEIF files here, libheif does: the primary image's profile, Exif and XMP.
void ReadHeifMetadata(
    const std::string& path, std::vector<Exiv2::byte>& profile, Exiv2::ExifData& exif, Exiv2::XmpData& xmp)
{
    // Declared before the image handle, so it is destroyed after it.
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_image_handle* primary = nullptr;
    if (!context || heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        throw std::runtime_error("unreadable HEIF file");
    // From here on the handle is released on every way out, including the throws below.
    const std::unique_ptr<heif_image_handle, HandleRelease> image(primary);
    profile = HeifProfile(image.get());
    for (const std::vector<Exiv2::byte>& block : HeifMetadataBlocks(image.get(), "Exif"))
        DecodeHeifExif(block, exif);
    for (const std::vector<Exiv2::byte>& block : HeifMetadataBlocks(image.get(), "mime")) {
        if (Exiv2::XmpParser::decode(xmp, std::string(block.begin(), block.end())) != 0)
            throw std::runtime_error("unreadable XMP");
    }
}

} // namespace

// Works on a local Content and assigns it near the end, so a failure at any step leaves the object
// empty.
HRESULT PhotoMetadata::Read(const std::string& path, PhotoMetadata& metadata)
{
    // Comes before the fault check and the reading, so that a reused object does not keep the
    // previous photo's metadata when this call fails.
    metadata.content.reset();
    if (const HRESULT fault = TakeFault("PhotoMetadata::Read"); FAILED(fault))
        return fault;
    PrepareLibrary();
    try {
        Exiv2::BasicIo::AutoPtr file(new Exiv2::FileIo(path));
        auto content = std::make_shared<Content>();
        if (IsHeifFile(path)) {
            ReadHeifMetadata(path, content->iccProfile, content->exif, content->xmp);
        } else if (Exiv2::ImageFactory::getType(*file) == Exiv2::ImageType::none) {
            // A format exiv2 does not know (PPM, ...) has nothing it could carry.
            return S_OK;
        } else {
            // Takes over ownership of the file object, which is why getType has to look at it
            // beforehand.
            const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file);
            image->readMetadata();
            if (image->iccProfileDefined()) {
                // Points into the image, which is gone after this block; the bytes are therefore
                // copied.
                const Exiv2::DataBuf* profile = image->iccProfile();
                content->iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
            }
            content->exif = image->exifData();
            content->xmp = image->xmpData();
            content->iptc = image->iptcData();
        }
        // A plain TIFF's tags are all of this kind: it has no metadata to carry, and its results
        // are not rewritten for one.
        for (const char* key : SourceStructureKeys)
            EraseKey(content->exif, key);
        // IsEmpty tests just the pointer, so a Content with nothing in it must not be stored. IPTC
        // alone is enough to keep one.
        if (!content->iccProfile.empty() || !content->exif.empty() || !content->xmp.empty()
            || !content->iptc.empty())
            metadata.content = std::move(content);
        return S_OK;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first or running out
        // of memory would be reported as bad metadata.
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return WINCODEC_ERR_BADMETADATAHEADER;
    }
}

// With no content the file stays byte for byte as it was encoded. Otherwise the bytes are replaced
// after exiv2 has finished, so an exception from its work leaves them as they were.
HRESULT PhotoMetadata::WriteInto(std::vector<unsigned char>& file, int width, int height) const
{
    if (!content)
        return S_OK;
    PrepareLibrary();
    try {
        const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        // A copy, because the content is shared and the fitted values belong to this one result.
        Exiv2::ExifData exif = content->exif;
        FitExifToResult(exif, width, height);
        Exiv2::XmpData xmp = content->xmp;
        FitXmpToResult(xmp, width, height);
        image->setExifData(exif);
        image->setXmpData(xmp);
        image->setIptcData(content->iptc);
        if (!content->iccProfile.empty()) {
            // DataBuf copies the bytes, so the shared profile stays untouched. The false tells
            // exiv2 not to test the profile for validity before setting it.
            Exiv2::DataBuf profile(content->iccProfile.data(), long(content->iccProfile.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& written = image->io();
        // The image's io holds the rewritten file in memory; it has to be open before its bytes
        // can be mapped, and a result other than 0 is a failure.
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
