/*
 * Composes the message of an archive failure once, at construction, so that what() only hands out
 * a stored pointer. Both constructors end in "text (file name)"; the text comes from the cause or
 * from the system's wording for an HRESULT.
 */
#include "platform/framework/ArchiveException.h"

#include "platform/base/SystemErrorText.h"

namespace fw {
namespace {

std::string DescribeCause(ArchiveException::Cause cause)
{
    switch (cause) {
    case ArchiveException::Cause::ReadOnly: return "Tried to write to an archive opened for loading";
    case ArchiveException::Cause::EndOfFile: return "Unexpected end of file";
    case ArchiveException::Cause::WriteOnly: return "Tried to read from an archive opened for storing";
    case ArchiveException::Cause::System: break;
    }
    return "System error";
}

std::string DescribeSystemError(HRESULT systemError)
{
    std::string text = base::SystemErrorText(systemError);
    // Trailing line breaks would push the file name onto another line. A text of nothing but line
    // breaks ends up empty and falls back to "System error".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? DescribeCause(ArchiveException::Cause::System) : text;
}

std::string WithFileName(std::string description, const QString& fileName)
{
    return description + " (" + fileName.toStdString() + ")";
}

} // namespace

// The description reads this->fileName because the parameter has been moved from by then; this
// relies on fileName being declared before description.
ArchiveException::ArchiveException(Cause cause, QString fileName)
    : cause(cause),
      systemError(S_OK),
      fileName(std::move(fileName)),
      description(WithFileName(DescribeCause(cause), this->fileName))
{
}

ArchiveException::ArchiveException(HRESULT systemError, QString fileName)
    : cause(Cause::System),
      systemError(systemError),
      fileName(std::move(fileName)),
      description(WithFileName(DescribeSystemError(systemError), this->fileName))
{
}

} // namespace fw
