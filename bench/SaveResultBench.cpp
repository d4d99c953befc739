// Save result at 24 megapixels: the imaging layer's encoders beside cv::imwrite of the same
// blue-green-red pixels, the floor they are measured against.

#include "platform/gpu/WIC.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;

// Smooth shading with sensor-like noise, so the codecs work about as hard as on a photo.
const cv::Mat& Photo()
{
    static const cv::Mat photo = [] {
        cv::Mat image(PhotoHeight, PhotoWidth, CV_8UC3);
        for (int y = 0; y < image.rows; ++y) {
            auto* row = image.ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.cols; ++x)
                row[x] = cv::Vec3b(uchar(x * 255 / PhotoWidth), uchar(y * 255 / PhotoHeight), uchar((x + y) % 256));
        }
        cv::Mat noise(image.size(), CV_8UC3);
        cv::randn(noise, cv::Scalar::all(8), cv::Scalar::all(4));
        cv::add(image, noise, image);
        return image;
    }();
    return photo;
}

const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

// The export's calls, from factory to committed encoder; false at the first failure.
bool SaveThroughEncoder(IWICImagingFactory* factory, REFGUID container, const std::wstring& path, const cv::Mat& bgr)
{
    gpu::ComPtr<IWICBitmapEncoder> encoder;
    gpu::ComPtr<IWICStream> stream;
    gpu::ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppRGB;
    const UINT stride = UINT(bgr.step[0]);
    return SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))
        && SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))
        && SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr))
        && SUCCEEDED(frame->Initialize(nullptr))
        && SUCCEEDED(frame->SetSize(UINT(bgr.cols), UINT(bgr.rows)))
        && SUCCEEDED(frame->SetPixelFormat(&format))
        && SUCCEEDED(frame->WritePixels(UINT(bgr.rows), stride, stride * UINT(bgr.rows), bgr.data))
        && SUCCEEDED(frame->Commit())
        && SUCCEEDED(encoder->Commit());
}

void SaveResultThroughEncoder(benchmark::State& state, GUID container, const char* fileName)
{
    const cv::Mat& photo = Photo();
    CoInitialize(nullptr);
    gpu::ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        state.SkipWithError("no imaging factory");
        CoUninitialize();
        return;
    }
    const std::wstring path = Folder().filePath(fileName).toStdWString();
    for (auto _ : state) {
        if (!SaveThroughEncoder(factory.Get(), container, path, photo)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    factory.Reset();
    CoUninitialize();
}

void SaveResultImwriteFloor(benchmark::State& state, const char* fileName)
{
    const cv::Mat& photo = Photo();
    const std::string path = Folder().filePath(fileName).toStdString();
    for (auto _ : state) {
        if (!cv::imwrite(path, photo)) {
            state.SkipWithError("imwrite failed");
            break;
        }
    }
}

BENCHMARK_CAPTURE(SaveResultThroughEncoder, Png, GUID_ContainerFormatPng, "result.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Png, "floor.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultThroughEncoder, Jpeg, GUID_ContainerFormatJpeg, "result.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Jpeg, "floor.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
