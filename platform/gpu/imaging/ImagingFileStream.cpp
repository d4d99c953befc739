#include "platform/gpu/imaging/ImagingFileStream.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/ImagingPngWriter.h"
#include "platform/gpu/imaging/OpenCvCodecs.h"
#include "platform/gpu/imaging/PhotoMetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <opencv2/core/mat.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gpu {
namespace {

// Attempts at a free temporary name before giving up.
constexpr int NameAttempts = 16;

// A short name of its own, so that a target name near the file system's limit still fits.
QString TemporaryNameIn(const QString& folder)
{
    return folder + QStringLiteral("/.fotoweld-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// File names reach the file system as UTF-8 bytes.
QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The file the path finally names: symbolic links followed, so the link itself stays.
// Nothing when a link points nowhere.
std::optional<QString> ResolveLinks(const QString& path)
{
    struct stat status {};
    if (lstat(NativePath(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!realpath(NativePath(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

// Counts and checks every byte the codec writes: a write that fails keeps its errno,
// and the count is compared with the size on disk before the file is used.
struct CheckedFile {
    int fd = -1;
    std::uint64_t written = 0;
    int error = 0;
};

ssize_t WriteChecked(void* cookie, const char* data, size_t size)
{
    CheckedFile& file = *static_cast<CheckedFile*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(file.fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (file.error == 0)
                file.error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(wrote);
    }
    file.written += done;
    // A short count marks the stream as failed; a negative one would corrupt its buffer.
    return ssize_t(done);
}

using Codec = std::function<bool(std::FILE* file, const cv::Mat& image)>;

// OpenCV's BMP and TIFF encoders ignore failed writes; they encode into memory, and the
// bytes are written through the checked file like the other codecs' bytes.
bool WriteThroughOpenCv(const OpenCvCodecs& codecs, const char* extension, std::FILE* file, const cv::Mat& image)
{
    std::vector<unsigned char> encoded;
    if (!codecs.Encode(extension, image, encoded))
        return false;
    return std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
}

// PNG and JPEG have writers of their own that encode on every core; BMP and TIFF are
// OpenCV's. Empty for any other extension, and for OpenCV's when its codecs are missing.
Codec CodecFor(const char* codecExtension, const JpegSettings& jpeg)
{
    if (std::strcmp(codecExtension, ".png") == 0)
        return WritePng;
    if (std::strcmp(codecExtension, ".jpg") == 0)
        return [jpeg](std::FILE* file, const cv::Mat& image) { return WriteJpeg(file, image, jpeg); };
    if (std::strcmp(codecExtension, ".bmp") != 0 && std::strcmp(codecExtension, ".tiff") != 0)
        return {};
    const OpenCvCodecs* const codecs = OpenCvCodecs::Load();
    if (!codecs)
        return {};
    return [codecs, codecExtension](std::FILE* file, const cv::Mat& image) {
        return WriteThroughOpenCv(*codecs, codecExtension, file, image);
    };
}

// Runs `write` into `fd` and checks what reached the disk: every write, the flush, the sync
// and the file's size against the bytes written. S_OK or the failure's HRESULT.
HRESULT WriteCheckedInto(int fd, const std::function<bool(std::FILE*)>& write)
{
    CheckedFile checked{fd};
    std::FILE* const file = fopencookie(&checked, "w", {nullptr, WriteChecked, nullptr, nullptr});
    if (!file)
        return E_OUTOFMEMORY;
    bool written = false;
    // Memory running out, or a worker thread that cannot start, fails the write; the file is
    // closed either way.
    try {
        written = write(file);
    } catch (const std::exception&) {
    }
    const bool flushed = std::fclose(file) == 0;
    if (checked.error != 0)
        return ImagingFileStream::FileErrorResult(checked.error);
    if (!written || !flushed)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    // Space is only certain once the data is on the disk (delayed allocation, quotas).
    if (fsync(fd) != 0)
        return ImagingFileStream::FileErrorResult(errno);
    struct stat status {};
    if (fstat(fd, &status) != 0 || std::uint64_t(status.st_size) != checked.written)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    return S_OK;
}

HRESULT CloseChecked(int fd)
{
    return close(fd) == 0 ? S_OK : ImagingFileStream::FileErrorResult(errno);
}

// Writes the whole of `write`'s output into the file at `path`, truncating it, and closes it.
HRESULT WriteWholeFile(const QString& path, const std::function<bool(std::FILE*)>& write)
{
    const int fd = open(NativePath(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return ImagingFileStream::FileErrorResult(errno);
    const HRESULT written = WriteCheckedInto(fd, write);
    const HRESULT closed = CloseChecked(fd);
    return FAILED(written) ? written : closed;
}

HRESULT ReadWholeFile(const QString& path, std::vector<unsigned char>& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    bytes.resize(size_t(file.size()));
    if (file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    return S_OK;
}

// A new, empty file of a free temporary name in `folder`, created exclusively and with the
// permissions of any new file, so the result is readable like every other file the user
// writes.
HRESULT ReserveFileIn(const QString& folder, QString& reserved)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString candidate = TemporaryNameIn(folder);
        const int fd = open(NativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            reserved = candidate;
            return CloseChecked(fd);
        }
        if (errno != EEXIST)
            return ImagingFileStream::FileErrorResult(errno);
    }
    return E_ACCESSDENIED;
}

} // namespace

HRESULT ImagingFileStream::FileErrorResult(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case EFBIG: return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    case EACCES:
    case EPERM: return E_ACCESSDENIED;
    case EROFS: return HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
    case ENAMETOOLONG: return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case ENOMEM: return E_OUTOFMEMORY;
    default: return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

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
    const std::optional<QString> resolved = ResolveLinks(QString::fromWCharArray(fileName));
    if (!resolved)
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const QFileInfo target(*resolved);
    if (!target.absoluteDir().exists())
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (target.isDir())
        return E_ACCESSDENIED;
    // A FIFO or a device would hang the save or be replaced by a plain file.
    if (target.exists() && !target.isFile())
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    if (target.fileName().toUtf8().size() > NAME_MAX)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    targetPath = target.absoluteFilePath();
    if (const HRESULT reserved = ReserveTemporaryFile(); FAILED(reserved))
        return reserved;
    state = State::Open;
    return S_OK;
}

HRESULT ImagingFileStream::ReserveTemporaryFile()
{
    return ReserveFileIn(QFileInfo(targetPath).absolutePath(), temporaryPath);
}

HRESULT ImagingFileStream::WriteImage(const char* codecExtension, const cv::Mat& image, const JpegSettings& jpeg)
{
    if (const HRESULT fault = TakeFault("IWICStream::Write"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Open)
        return WINCODEC_ERR_WRONGSTATE;
    const Codec codec = CodecFor(codecExtension, jpeg);
    if (!codec)
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    const HRESULT encoded = WriteWholeFile(temporaryPath, [&codec, &image](std::FILE* file) { return codec(file, image); });
    if (FAILED(encoded))
        return encoded;
    state = State::Written;
    return S_OK;
}

HRESULT ImagingFileStream::WriteMetadata(const PhotoMetadata& metadata, int width, int height)
{
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    std::vector<unsigned char> file;
    if (const HRESULT read = ReadWholeFile(temporaryPath, file); FAILED(read))
        return read;
    if (const HRESULT added = metadata.WriteInto(file, width, height); FAILED(added))
        return added;
    return ReplaceTemporaryFile(file);
}

// The image without metadata stays whole until the one with it is on the disk, so a failure
// on the way still leaves a result to save.
HRESULT ImagingFileStream::ReplaceTemporaryFile(const std::vector<unsigned char>& bytes)
{
    QString replacement;
    if (const HRESULT reserved = ReserveFileIn(QFileInfo(targetPath).absolutePath(), replacement); FAILED(reserved))
        return reserved;
    HRESULT result = WriteWholeFile(replacement, [&bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
    if (SUCCEEDED(result) && std::rename(NativePath(replacement).constData(), NativePath(temporaryPath).constData()) != 0)
        result = FileErrorResult(errno);
    if (FAILED(result))
        QFile::remove(replacement);
    return result;
}

HRESULT ImagingFileStream::Commit()
{
    if (const HRESULT fault = TakeFault("IWICStream::Commit"); FAILED(fault))
        return fault;
    if (state == State::Fresh)
        return WINCODEC_ERR_NOTINITIALIZED;
    if (state != State::Written)
        return WINCODEC_ERR_WRONGSTATE;
    struct stat target {};
    const bool exists = lstat(NativePath(targetPath).constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode))
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    const HRESULT placed = exists && target.st_nlink > 1 ? CopyIntoTarget() : ReplaceTarget();
    if (FAILED(placed))
        return placed;
    state = State::Committed;
    return S_OK;
}

// The rename is atomic: the target holds either the old image or the new one. A replaced
// file keeps its mode (and its owner, where the process may set it).
HRESULT ImagingFileStream::ReplaceTarget()
{
    const QByteArray temporary = NativePath(temporaryPath);
    struct stat target {};
    if (stat(NativePath(targetPath).constData(), &target) == 0) {
        chmod(temporary.constData(), target.st_mode & 07777);
        [[maybe_unused]] const int ownerKept = chown(temporary.constData(), target.st_uid, target.st_gid);
    }
    if (std::rename(temporary.constData(), NativePath(targetPath).constData()) != 0)
        return FileErrorResult(errno);
    return S_OK;
}

// A rename would give the path a new file and leave the other links with the old image, so
// the bytes are copied into the target itself. The space for them is reserved first: a disk
// too full for the copy fails before the target changes.
HRESULT ImagingFileStream::CopyIntoTarget()
{
    const int source = open(NativePath(temporaryPath).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return FileErrorResult(errno);
    const int target = open(NativePath(targetPath).constData(), O_WRONLY | O_CLOEXEC);
    if (target < 0) {
        const int error = errno;
        close(source);
        return FileErrorResult(error);
    }
    // The written file's size now, after any step that changed it (metadata).
    struct stat written {};
    HRESULT result = fstat(source, &written) == 0 ? S_OK : FileErrorResult(errno);
    const auto writtenBytes = std::uint64_t(written.st_size);
    if (SUCCEEDED(result) && fallocate(target, FALLOC_FL_KEEP_SIZE, 0, off_t(writtenBytes)) != 0 && errno != EOPNOTSUPP)
        result = FileErrorResult(errno);
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t copied = 0; SUCCEEDED(result) && copied < writtenBytes;) {
        const ssize_t got = read(source, buffer.data(), buffer.size());
        if (got <= 0) {
            result = got < 0 ? FileErrorResult(errno) : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
            break;
        }
        CheckedFile checked{target};
        if (WriteChecked(&checked, buffer.data(), size_t(got)) != got)
            result = FileErrorResult(checked.error);
        copied += std::uint64_t(got);
    }
    if (SUCCEEDED(result) && (ftruncate(target, off_t(writtenBytes)) != 0 || fsync(target) != 0))
        result = FileErrorResult(errno);
    close(source);
    if (const HRESULT closed = CloseChecked(target); SUCCEEDED(result))
        result = closed;
    if (SUCCEEDED(result))
        QFile::remove(temporaryPath);
    return result;
}

} // namespace gpu
