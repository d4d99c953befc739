// Opening a 24-megapixel HEIC photo (the file read, its header checked, libheif's decode and
// the copy into the session's pixels) beside libheif's own read and decode of the same file.

#include "bench/Photograph.h"
#include "bench/Session.h"
#include "bench/WarmUp.h"
#include "graphics/ImageFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <libheif/heif.h>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// libheif reports failure through a returned struct. Throwing here lets the encoding steps run in
// a straight line, and the owners already built release their objects as the exception unwinds.
void Check(heif_error error)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(error.message);
}

// The primary photo as a phone would write it (HEVC at quality 90), written once.
std::string WriteHeic()
{
    // The file's presence alone decides whether it is reused. After a change to the photo or the
    // encoding, delete the old file or the benchmarks go on reading it.
    const QString path = bench::DataFolder() + QStringLiteral("/primary-6000x4000.heic");
    if (QFileInfo::exists(path))
        return QFile::encodeName(path).toStdString();
    const cv::Mat& photo = bench::PrimaryPhoto();
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    // libheif hands the encoder out through a raw pointer. It goes to its owner only after Check
    // has passed, and the image below follows the same pattern.
    heif_encoder* rawEncoder = nullptr;
    Check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
    Check(heif_encoder_set_lossy_quality(encoder.get(), 90));
    heif_image* rawImage = nullptr;
    Check(heif_image_create(photo.cols, photo.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage));
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    // heif_image_create sets only size and layout. The plane gives the image its memory, so it
    // must exist before the rows are fetched.
    Check(heif_image_add_plane(image.get(), heif_channel_interleaved, photo.cols, photo.rows, 8));
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < photo.rows; ++y) {
        // A header over libheif's own memory, stepped by the stride because a row may be padded
        // beyond 3 x width bytes. Size and type already match the conversion's output, so cvtColor
        // writes straight into the plane.
        const cv::Mat row(1, photo.cols, CV_8UC3, rows + std::ptrdiff_t(y) * stride);
        cv::cvtColor(photo.row(y), row, cv::COLOR_BGR2RGB);
    }
    // Encoding puts the compressed image into the context, and writing saves what the context
    // holds, so the order matters.
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr));
    Check(heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()));
    return QFile::encodeName(path).toStdString();
}

void BM_OpenHeic(benchmark::State& state)
{
    const std::string path = WriteHeic();
    const auto open = [&] { return DecodeImageFile(path).status == ImageFileRead::Status::Read; };
    // The same lambda serves the warm-up and the timed loop. A failed warm-up ends the benchmark
    // before any iteration is timed.
    if (!bench::WarmUp(state, open))
        return;
    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("photo not decoded");
            break;
        }
    }
}
BENCHMARK(BM_OpenHeic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// libheif alone: the file read and its primary image decoded to interleaved R, G, B, A.
void BM_OpenHeicFloor(benchmark::State& state)
{
    const std::string path = WriteHeic();
    // The && chain stops at the first step that fails, so the handle and the image start as null
    // and both releases run whatever the outcome. A new context for each call makes every
    // iteration read and parse the file again.
    const auto decode = [&] {
        const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        const bool decoded = heif_context_read_from_file(context.get(), path.c_str(), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(context.get(), &handle).code == heif_error_Ok
            && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
                == heif_error_Ok;
        heif_image_release(image);
        heif_image_handle_release(handle);
        return decoded;
    };
    if (!bench::WarmUp(state, decode))
        return;
    for (auto _ : state) {
        if (!decode()) {
            state.SkipWithError("photo not decoded");
            break;
        }
    }
}
BENCHMARK(BM_OpenHeicFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
