#include "platform/gpu/ImagingFileStream.h"

#include "platform/gpu/FaultInjection.h"
#include "platform/gpu/ImagingJpegWriter.h"
#include "platform/gpu/ImagingPngWriter.h"
#include "platform/gpu/PhotoMetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <opencv2/core/mat.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>
#include <exception>

namespace gpu {
namespace {

// Attempts at a free temporary name before giving up.
constexpr int NameAttempts = 16;

QString TemporaryNameFor(const QString& targetPath)
{
    return targetPath + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// File names reach the file system as UTF-8 bytes.
std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool WriteThroughOpenCv(const std::string& path, const cv::Mat& image)
{
    try {
        return cv::imwrite(path, image);
    } catch (const cv::Exception&) {
        return false;
    }
}

using StripeCodec = bool (*)(std::FILE* file, const cv::Mat& image);

// PNG and JPEG have writers of their own that encode on every core; null for the others.
StripeCodec OwnCodec(const char* codecExtension)
{
    if (std::strcmp(codecExtension, ".png") == 0)
        return WritePng;
    if (std::strcmp(codecExtension, ".jpg") == 0)
        return WriteJpeg;
    return nullptr;
}

bool WriteWithOwnCodec(StripeCodec codec, const std::string& path, const cv::Mat& image)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = false;
    // Memory running out, or a worker thread that cannot start, fails the write; the file is
    // closed either way.
    try {
        written = codec(file, image);
    } catch (const std::exception&) {
    }
    return std::fclose(file) == 0 && written;
}

} // namespace

ImagingFileStream::~ImagingFileStream()
{
    if (state != State::Committed && !temporaryPath.isEmpty())
        QFile::remove(temporaryPath);
}

HRESULT ImagingFileStream::InitializeFromFilename(LPCWSTR fileName, DWORD access)
{
    if (const HRESULT fault = TakeFault("IWICStream::InitializeFromFilename"); FAILED(fault))
        return fault;
    if (!fileName || *fileName == L'\0')
        return E_INVALIDARG;
    if (access != GENERIC_WRITE)
        return E_NOTIMPL;
    if (state != State::Fresh)
        return WINCODEC_ERR_WRONGSTATE;
    const QFileInfo target(QString::fromWCharArray(fileName));
    if (!target.absoluteDir().exists())
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (target.isDir())
        return E_ACCESSDENIED;
    targetPath = target.absoluteFilePath();
    if (const HRESULT reserved = ReserveTemporaryFile(); FAILED(reserved))
        return reserved;
    state = State::Open;
    return S_OK;
}

// Created exclusively and with the permissions of any new file, so the result is
// readable like every other file the user writes.
HRESULT ImagingFileStream::ReserveTemporaryFile()
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString candidate = TemporaryNameFor(targetPath);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            temporaryPath = candidate;
            return S_OK;
        }
        if (!file.exists())
            return E_ACCESSDENIED;
    }
    return E_ACCESSDENIED;
}

HRESULT ImagingFileStream::WriteImage(const char* codecExtension, const cv::Mat& image)
{
    if (const HRESULT fault = TakeFault("IWICStream::Write"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Open)
        return WINCODEC_ERR_WRONGSTATE;
    const StripeCodec codec = OwnCodec(codecExtension);
    const bool written =
        codec ? WriteWithOwnCodec(codec, NativePath(temporaryPath), image) : WriteWithOpenCv(codecExtension, image);
    if (!written)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    state = State::Written;
    return S_OK;
}

// OpenCV chooses the codec by the name's ending, so the reserved file takes it on first.
bool ImagingFileStream::WriteWithOpenCv(const char* codecExtension, const cv::Mat& image)
{
    const QString codecPath = temporaryPath + QLatin1String(codecExtension);
    if (!QFile::rename(temporaryPath, codecPath))
        return false;
    temporaryPath = codecPath;
    return WriteThroughOpenCv(NativePath(temporaryPath), image);
}

HRESULT ImagingFileStream::WriteMetadata(const PhotoMetadata& metadata, int width, int height)
{
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    return metadata.WriteInto(NativePath(temporaryPath), width, height);
}

HRESULT ImagingFileStream::Commit()
{
    if (const HRESULT fault = TakeFault("IWICStream::Commit"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    // A file that is replaced keeps its permissions.
    if (QFile::exists(targetPath))
        QFile::setPermissions(temporaryPath, QFile::permissions(targetPath));
    if (std::rename(NativePath(temporaryPath).c_str(), NativePath(targetPath).c_str()) != 0)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    state = State::Committed;
    return S_OK;
}

} // namespace gpu
