#pragma once
// The failure of an archive: an archive error (wrong direction, end of file) or a
// system error (an HRESULT), with the name of the file concerned. The framework's
// open and save catch it and tell the user.

#include "platform/base/SystemTypes.h"

#include <QString>

#include <exception>
#include <string>

namespace fw {

class ArchiveException : public std::exception {
public:
    // The archive error codes; System when the failure is a system error.
    enum class Cause {
        System = 0,
        ReadOnly = 2,  // a write on a loading archive
        EndOfFile = 3, // a read past the end of the file
        WriteOnly = 4, // a read on a storing archive
    };

    ArchiveException(Cause cause, QString fileName);
    ArchiveException(HRESULT systemError, QString fileName);

    Cause GetCause() const { return cause; }
    // S_OK for an archive error.
    HRESULT GetSystemError() const { return systemError; }
    const QString& GetFileName() const { return fileName; }

    const char* what() const noexcept override { return description.c_str(); }

private:
    Cause cause;
    HRESULT systemError;
    QString fileName;
    std::string description;
};

} // namespace fw
