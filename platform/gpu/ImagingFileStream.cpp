#include "platform/gpu/ImagingFileStream.h"

#include "platform/gpu/FaultInjection.h"

#include <QDir>
#include <QFileInfo>

namespace gpu {
namespace {

HRESULT OpenFailure(const QString& path)
{
    return QFileInfo(path).absoluteDir().exists() ? E_ACCESSDENIED : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

} // namespace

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
    // Qt turns the name into UTF-8 bytes for the file system.
    const QString path = QString::fromWCharArray(fileName);
    auto opened = std::make_unique<QSaveFile>(path);
    if (!opened->open(QIODevice::WriteOnly))
        return OpenFailure(path);
    file = std::move(opened);
    state = State::Open;
    return S_OK;
}

HRESULT ImagingFileStream::Write(const void* data, ULONG size, ULONG* written)
{
    if (const HRESULT fault = TakeFault("IStream::Write"); FAILED(fault))
        return fault;
    if (!data && size > 0)
        return E_INVALIDARG;
    if (const HRESULT writable = WritableState(); FAILED(writable))
        return writable;
    const qint64 count = file->write(static_cast<const char*>(data), size);
    if (written)
        *written = count > 0 ? ULONG(count) : 0;
    return count == qint64(size) ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

HRESULT ImagingFileStream::Commit(DWORD)
{
    if (const HRESULT fault = TakeFault("IStream::Commit"); FAILED(fault))
        return fault;
    if (const HRESULT writable = WritableState(); FAILED(writable))
        return writable;
    const bool committed = file->commit();
    file.reset();
    state = State::Committed;
    return committed ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

HRESULT ImagingFileStream::WritableState() const
{
    switch (state) {
    case State::Fresh: return WINCODEC_ERR_NOTINITIALIZED;
    case State::Open: return S_OK;
    case State::Committed: return WINCODEC_ERR_WRONGSTATE;
    }
    return E_UNEXPECTED;
}

} // namespace gpu
