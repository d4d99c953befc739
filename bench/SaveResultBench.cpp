// Save result at 24 megapixels: the result image encoded by the file name's extension, and
// the imaging layer's encoders alone, beside cv::imwrite of the same blue-green-red pixels,
// the floor they are measured against; at 8 bits a painted session's result, at 16 bits the
// 16-bit primary as a session holds it (a result is the primary outside its peephole). Save
// result is timed after an untimed first save, as the other commands are.

#include "bench/PhotoFiles.h"
#include "bench/Session.h"
#include "bench/WarmUp.h"
#include "graphics/Global.h"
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

void TimeSaves(benchmark::State& state, const cv::Mat& image, const char* fileName)
{
    const std::string path = PathOf(fileName);
    const auto save = [&] { return CImageViewBase::SaveImageFile(image, path.c_str()); };
    if (!bench::WarmUp(state, save))
        return;
    for (auto _ : state) {
        if (!save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void SaveResult(benchmark::State& state, const char* fileName)
{
    ResultPixels(); // its own session comes and goes first
    bench::Session session;
    session.RunToResult(1000);
    TimeSaves(state, session.composite->GetResult().image, fileName);
}

// Without a session, the encoders' factory is set up here, as the first control would.
void SaveDeepResult(benchmark::State& state, const char* fileName)
{
    if (CGlobal::Initialise())
        TimeSaves(state, bench::HeldDeepPrimaryPhoto(), fileName);
    else
        state.SkipWithError("no imaging factory");
    CGlobal::Uninitialise();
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

void SaveResultImwriteFloor(benchmark::State& state, const cv::Mat& (*floorPixels)(), const char* fileName)
{
    const cv::Mat& pixels = floorPixels();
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
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Png, ResultPixels, "floor.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResult, Jpeg, "control.jpg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveResultThroughEncoder, Jpeg, GUID_ContainerFormatJpeg, "result.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Jpeg, ResultPixels, "floor.jpg")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(SaveDeepResult, Png16, "control16.png")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Png16, bench::HeldDeepPrimaryPhoto, "floor16.png")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveDeepResult, Tiff16, "control16.tif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SaveResultImwriteFloor, Tiff16, bench::HeldDeepPrimaryPhoto, "floor16.tif")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
