#pragma once
// A write-only file stream that puts its file in place only when committed. Opening it
// reserves a temporary file beside the target (beside a symbolic link's target, whose link
// stays); the encoder writes the image into that file through checked writes, and Commit
// puts it in place: renamed over the target, or copied into it when the target has other
// hard links, keeping the target's mode. Released uncommitted, it removes the temporary
// file and leaves the target as it was. Targets that are not regular files are refused.

#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/WIC.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace cv {
class Mat;
}

namespace gpu {

class PhotoMetadata;

class ImagingFileStream final : public Object<IWICStream> {
public:
    HRESULT InitializeFromFilename(LPCWSTR fileName, DWORD access) override;

    // Encodes image with the codec of codecExtension (".png", ...) into the temporary
    // file, a JPEG with `jpeg`; every write, the flush to the disk and the size on disk are
    // checked. Fault name "IWICStream::Write".
    HRESULT WriteImage(const char* codecExtension, const cv::Mat& image, const JpegSettings& jpeg);
    // Writes `metadata` into the written file (PhotoMetadata::WriteInto); a failure leaves
    // the file as it was.
    HRESULT WriteMetadata(const PhotoMetadata& metadata, int width, int height);
    // Puts the written file in place of the target. Fault name "IWICStream::Commit".
    HRESULT Commit();

    // The HRESULT that names a failed file operation's errno: disk full, permission, name
    // too long, ...
    static HRESULT FileErrorResult(int error);

private:
    enum class State { Fresh, Open, Written, Committed };

    ~ImagingFileStream() override;

    HRESULT ReserveTemporaryFile();
    HRESULT ReplaceTemporaryFile(const std::vector<unsigned char>& bytes);
    HRESULT ReplaceTarget();
    HRESULT CopyIntoTarget();

    State state = State::Fresh;
    QString targetPath;    // the file written in the end, links resolved
    QString temporaryPath;
};

} // namespace gpu
