/*
 * Encodes a small colour picture as a HEIF file in memory, so tests need no sample photos.
 * EncodeHeif takes B, G, R pixels, such as those from HeifTestBlocks, through one libheif context:
 * pick an encoder, fill an image, encode it, attach metadata to the resulting handle, write. Check
 * turns a libheif error into an exception at any of these steps, and the unique_ptr owners then
 * release what was already made.
 */
#pragma once
// HEIC and AVIF photos made by the tests with libheif's own encoders (x265 and aom): flat
// blocks of colour that survive the lossy coding, turned or mirrored by the file's
// transformation properties, with a camera's profile, Exif and XMP when asked for.

#include "tests/support/CameraMetadata.h"

#include <libheif/heif.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Pixels along a block's side, so the picture is 64 wide and 48 high.
constexpr int HeifBlockSize = 16;

// 4 x 3 blocks of flat colour, no two alike, as B, G, R.
inline cv::Mat HeifTestBlocks()
{
    // Stored row by row, four to a row: pixel x = 40, y = 20 lies in column 2 of row 1 and takes
    // entry 1 * 4 + 2 = 6, {160, 10, 90}.
    static const cv::Vec3b colours[] = {{30, 20, 200}, {0, 0, 255}, {255, 0, 0}, {40, 200, 90}, {250, 250, 250},
        {0, 128, 255}, {160, 10, 90}, {5, 5, 5}, {128, 128, 0}, {0, 200, 200}, {200, 100, 50}, {90, 90, 90}};
    cv::Mat image(3 * HeifBlockSize, 4 * HeifBlockSize, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) = colours[(y / HeifBlockSize) * 4 + x / HeifBlockSize];
    }
    return image;
}

namespace heifdetail {

inline void Check(heif_error error)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(error.message);
}

// The write callback for heif_context_write. `bytes` is the vector passed there as user data;
// appending keeps earlier output if the file comes in several pieces.
inline heif_error Append(heif_context*, const void* data, size_t size, void* bytes)
{
    auto& file = *static_cast<std::vector<std::uint8_t>*>(bytes);
    file.insert(file.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Needs the handle of an image already encoded in `context`. The colour profile is not added here,
// because EncodeHeif sets it on the image before encoding.
inline void AddCameraMetadata(heif_context* context, heif_image_handle* handle, const CameraMetadata& camera)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = camera.make;
    exif["Exif.Image.Model"] = camera.model;
    exif["Exif.Photo.DateTimeOriginal"] = camera.dateTimeOriginal;
    // This is only a tag. The turn stored as a transformation property comes from EncodeHeif's
    // `orientation`, so a test can make the two disagree.
    exif["Exif.Image.Orientation"] = uint16_t(camera.orientation);
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, exif);
    Check(heif_context_add_exif_metadata(context, handle, tiff.data(), int(tiff.size())));
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = camera.xmpOrientation;
    xmp["Xmp.dc.creator"] = camera.xmpCreator;
    std::string packet;
    Exiv2::XmpParser::encode(packet, xmp);
    Check(heif_context_add_XMP_metadata(context, handle, packet.data(), int(packet.size())));
}

} // namespace heifdetail

// `bgr` coded as HEVC (HEIC) or AV1 (AVIF) at a high quality, to be shown after
// `orientation` (the file's irot and imir say so), carrying `camera` when given.
inline std::vector<std::uint8_t> EncodeHeif(const cv::Mat& bgr, heif_compression_format compression,
    heif_orientation orientation = heif_orientation_normal, const CameraMetadata* camera = nullptr)
{
    using heifdetail::Check;
    // Declared first and so destroyed last, after the encoder, image and handle obtained later.
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    Check(heif_context_get_encoder_for_format(context.get(), compression, &rawEncoder));
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
    Check(heif_encoder_set_lossy_quality(encoder.get(), 95));
    heif_image* rawImage = nullptr;
    Check(heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage));
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    Check(heif_image_add_plane(image.get(), heif_channel_interleaved, bgr.cols, bgr.rows, 8));
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b pixel = bgr.at<cv::Vec3b>(y, x);
            // Rows start `stride` bytes apart, which may be more than the 3 * cols bytes of
            // pixels. The channels swap on the way: B, G, R {30, 20, 200} is stored as 200, 20,
            // 30.
            std::uint8_t* rgb = rows + y * stride + x * 3;
            rgb[0] = pixel[2];
            rgb[1] = pixel[1];
            rgb[2] = pixel[0];
        }
    }
    // The profile has to be on the image before the encode call, which reads it from there.
    if (camera)
        Check(heif_image_set_raw_color_profile(
            image.get(), "prof", camera->iccProfile.data(), camera->iccProfile.size()));
    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = orientation;
    heif_image_handle* rawHandle = nullptr;
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    if (camera)
        heifdetail::AddCameraMetadata(context.get(), handle.get(), *camera);
    // Written last, so that the file includes the metadata just added to the context.
    std::vector<std::uint8_t> file;
    heif_writer writer{1, heifdetail::Append};
    Check(heif_context_write(context.get(), &writer, &file));
    return file;
}

} // namespace testsupport
