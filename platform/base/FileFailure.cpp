/*
 * Translates failures in two steps: an errno becomes an HRESULT, and an HRESULT becomes words for
 * the user. The two tables do not mirror each other: FileReplacement also returns codes that no
 * errno maps to, such as ERROR_SHARING_VIOLATION, and E_OUTOFMEMORY has no words here.
 * FailureReason closes such gaps with the system's text and then the number.
 */
#include "platform/base/FileFailure.h"

#include "platform/base/SystemErrorText.h"

#include <cerrno>

namespace base {

HRESULT FileErrorResult(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case EFBIG: return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    case EACCES:
    case EPERM: return E_ACCESSDENIED;
    case EROFS: return HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
    case ENAMETOOLONG: return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // A write creates a missing file itself, so these are taken to mean that a folder on the way
    // is missing.
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EISDIR: return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    case ENOMEM: return E_OUTOFMEMORY;
    // Even an errno of 0 ends here, so the result is a failure code for every input.
    default: return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

QString FileFailureText(HRESULT failure)
{
    switch (failure) {
    case HRESULT_FROM_WIN32(ERROR_INVALID_NAME): return QStringLiteral("empty path");
    case HRESULT_FROM_WIN32(ERROR_DIRECTORY): return QStringLiteral("is a folder");
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND): return QStringLiteral("folder does not exist");
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): return QStringLiteral("no such file");
    case HRESULT_FROM_WIN32(ERROR_OPEN_FAILED): return QStringLiteral("not a regular file (a FIFO, a device or a socket)");
    case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION): return QStringLiteral("is one of the photos being read");
    case HRESULT_FROM_WIN32(ERROR_FILE_READ_ONLY): return QStringLiteral("write-protected");
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL): return QStringLiteral("no space left on the device");
    case HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE): return QStringLiteral("the file exceeds the size limit");
    case HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT): return QStringLiteral("read-only file system");
    case HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE): return QStringLiteral("file name too long");
    case HRESULT_FROM_WIN32(ERROR_WRITE_FAULT): return QStringLiteral("the write failed");
    case E_ACCESSDENIED: return QStringLiteral("permission denied");
    // The empty string is what sends FailureReason on to the system's text.
    default: return {};
    }
}

QString FailureReason(HRESULT failure)
{
    if (QString words = FileFailureText(failure); !words.isEmpty())
        return words;
    if (const std::string text = SystemErrorText(failure); !text.empty())
        return QString::fromStdString(text).trimmed();
    // Padded to eight hex digits: a code of 5 without any text would read 0x00000005.
    return QStringLiteral("error 0x%1").arg(std::uint32_t(failure), 8, 16, QLatin1Char('0'));
}

} // namespace base
