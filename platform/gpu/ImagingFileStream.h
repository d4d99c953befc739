#pragma once
// A write-only file stream that puts its file in place only when committed. Opening it
// reserves a temporary file beside the target; the encoder writes the image straight into
// that file, and Commit renames it over the target. Released uncommitted, it removes the
// temporary file and leaves the target as it was.

#include "platform/gpu/WIC.h"

#include <QString>

namespace cv {
class Mat;
}

namespace gpu {

class PhotoMetadata;

class ImagingFileStream final : public Object<IWICStream> {
public:
    HRESULT InitializeFromFilename(LPCWSTR fileName, DWORD access) override;

    // Encodes image with the codec of codecExtension (".png", ...) into the temporary
    // file. Fault name "IWICStream::Write".
    HRESULT WriteImage(const char* codecExtension, const cv::Mat& image);
    // Writes `metadata` into the written file (PhotoMetadata::WriteInto).
    HRESULT WriteMetadata(const PhotoMetadata& metadata, int width, int height);
    // Renames the written file over the target. Fault name "IWICStream::Commit".
    HRESULT Commit();

private:
    enum class State { Fresh, Open, Written, Committed };

    ~ImagingFileStream() override;

    HRESULT ReserveTemporaryFile();
    bool WriteWithOpenCv(const char* codecExtension, const cv::Mat& image);

    State state = State::Fresh;
    QString targetPath;
    QString temporaryPath;
};

} // namespace gpu
