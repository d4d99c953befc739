#pragma once
// A write-only file stream that puts its file in place only when committed: the bytes go
// to a temporary file beside the target, which Commit renames over the target. Released
// uncommitted, it removes the temporary file and leaves the target as it was.

#include "platform/gpu/WIC.h"

#include <QSaveFile>

#include <memory>

namespace gpu {

class ImagingFileStream final : public Object<IWICStream> {
public:
    HRESULT InitializeFromFilename(LPCWSTR fileName, DWORD access) override;
    HRESULT Write(const void* data, ULONG size, ULONG* written) override;
    HRESULT Commit(DWORD flags) override;

private:
    enum class State { Fresh, Open, Committed };

    HRESULT WritableState() const;

    State state = State::Fresh;
    std::unique_ptr<QSaveFile> file;
};

} // namespace gpu
