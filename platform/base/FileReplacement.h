#pragma once
// Replaces a file so that it is never destroyed: the new contents go into a temporary file in
// the target's folder, every write is checked, and only once they are all on the disk (synced,
// and as large as what was written) does one rename put them in place. Until then, and after
// any failure, the target is the old file, whole.
//
// - A symbolic link is written through: its target is replaced and the link stays.
// - A target with other hard links gets a new file under this name; the other names keep
//   the old contents, as editors do.
// - Folders, FIFOs, devices and sockets are refused, and so are write-protected files and
//   the files the same job reads (`inputs`).
// - The temporary file has no name where the file system allows it (O_TMPFILE), so a kill
//   leaves nothing. Elsewhere it is named ".fotoweld-<process id>-<random>.tmp", and a
//   replacement in the same folder removes those whose process has ended.

#include "platform/base/SystemTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace base {

class FileReplacement {
public:
    // Starts replacing the file `path` names. Result() says whether the target was refused or
    // the temporary file could not be made.
    explicit FileReplacement(const QString& path, const QStringList& inputs = {});
    // Uncommitted, the temporary file goes and the target stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // S_OK, or the first failure (FileFailureText words it).
    HRESULT Result() const { return result; }
    // The file replaced: the path with its symbolic links followed.
    const QString& TargetPath() const { return targetPath; }

    // Appends `size` bytes; false once anything failed.
    bool Write(const void* data, std::size_t size);
    // A stdio stream whose writes go through Write, for encoders that write to one; the
    // caller closes it before Commit.
    std::FILE* OpenStream();
    // The number of bytes written so far.
    std::uint64_t Size() const { return written; }
    // Everything written so far.
    HRESULT ReadBack(std::vector<unsigned char>& bytes) const;
    // `count` bytes of it from `offset` on (E_INVALIDARG past what was written).
    HRESULT ReadBack(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes) const;
    // Appends what `other` has written from `offset` on.
    HRESULT AppendFrom(const FileReplacement& other, std::uint64_t offset);
    // Puts the written bytes in place of the target, keeping the target's mode and owner.
    HRESULT Commit();

    // Removes from `folder` the named temporary files of processes that have ended.
    static void RemoveLeftTemporaries(const QString& folder);

private:
    HRESULT Refusal(const QString& path, const QStringList& inputs);
    HRESULT CreateTemporary();
    HRESULT CreateNamedTemporary();
    HRESULT KeepTargetOwnership() const;
    HRESULT LinkAndRename();
    void Fail(HRESULT failure);

    HRESULT result = S_OK;
    QString targetPath;
    QString folder;
    int fd = -1;
    QString temporaryPath; // only for a named temporary file
    std::uint64_t written = 0;
    bool committed = false;
};

// Whether `path` names the same file as one of `files` (the same file on the same device,
// whatever the links and names).
bool NamesOneOf(const QString& path, const QStringList& files);

} // namespace base
