// Save result at 24 megapixels: the composite control's SaveImage (render at the image's
// size, read back, encode) and the imaging layer's encoders alone, beside cv::imwrite of
// the same blue-green-red pixels, the floor they are measured against. Save result is timed
// after an untimed first save, as the other commands are.

#include "bench/PhotoFiles.h"
#include "bench/Session.h"
#include "bench/WarmUp.h"
#include "platform/gpu/imaging/WIC.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <string>

namespace {

const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

std::string PathOf(const char* fileName)
{
    return QFile::encodeName(Folder().filePath(QString::fromLatin1(fileName))).toStdString();
}

// The pixels Save result writes: a painted session's result, saved once as PNG and read back.
const cv::Mat& ResultPixels()
{
    static const cv::Mat pixels = [] {
        bench::Session session;
        session.RunToResult(1000);
        const std::string path = PathOf("pixels.png");
        CImageViewBase::SaveImageFile(session.composite->GetResult().image, path.c_str());
        return bench::ReadPhoto(path);
    }();
    return pixels;
}

void SaveResult(benchmark::State& state, const char* fileName)
{
    ResultPixels(); // its own session comes and goes first
    bench::Session session;
    session.RunToResult(1000);
    const std::string path = PathOf(fileName);
    const auto save = [&] { return CImageViewBase::SaveImageFile(session.composite->GetResult().image, path.c_str()); };
    if (!bench::WarmUp(state, save))
        return;
    for (auto _ : state) {
        if (!save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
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
    const cv::Mat& pixels = ResultPixels();
    CoInitialize(nullptr);
    gpu::ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        state.SkipWithError("no imaging factory");
        CoUninitialize();
        return;
    }
    const std::wstring path = Folder().filePath(QString::fromLatin1(fileName)).toStdWString();
    for (auto _ : state) {
        if (!SaveThroughEncoder(factory.Get(), container, path, pixels)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    factory.Reset();
    CoUninitialize();
}

void SaveResultImwriteFloor(benchmark::State& state, const char* fileName)
{
    const cv::Mat& pixels = ResultPixels();
    const std::string path = PathOf(fileName);
    for (auto _ : state) {
        if (!bench::WritePhoto(path, pixels)) {
            state.SkipWithError("imwrite failed");
            break;
        }
    }
}

BENCHMARK_CAPTURE(SaveResult, Png, "control.png")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultThroughEncoder, Png, GUID_ContainerFormatPng, "result.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Png, "floor.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResult, Jpeg, "control.jpg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveResultThroughEncoder, Jpeg, GUID_ContainerFormatJpeg, "result.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Jpeg, "floor.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
