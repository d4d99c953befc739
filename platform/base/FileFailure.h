#pragma once
// The failures of writing a file, as the HRESULT codes the platform layers speak, and their
// words for a Linux user.

#include "platform/base/SystemTypes.h"

#include <QString>

namespace base {

// The code that names a failed file operation's errno: disk full, permission, name too long, ...
HRESULT FileErrorResult(int error);
// The cause of a failed file write in a few words ("folder does not exist", "is a folder",
// "no space left on the device"); empty for a code that is no file failure.
QString FileFailureText(HRESULT failure);
// Any failure in words: those of FileFailureText, else the system's text, else its number.
QString FailureReason(HRESULT failure);

} // namespace base
