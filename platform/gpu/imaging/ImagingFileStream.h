#pragma once
// A write-only file stream that puts its file in place only when committed: the encoder
// writes the image through a base::FileReplacement of the target (checked writes, a
// temporary file that a kill leaves nothing of, symbolic links written through, folders,
// FIFOs, devices and write-protected files refused), and Commit renames it over the target.
// Released uncommitted, it leaves the target as it was.

#include "platform/gpu/imaging/ImagingJpegWriter.h"
#include "platform/gpu/imaging/ImagingOraWriter.h"
#include "platform/gpu/imaging/WIC.h"

#include "platform/base/FileReplacement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cv {
class Mat;
}

namespace gpu {

class PhotoMetadata;

// What a codec takes besides the frame's image.
struct CodecInputs {
    JpegSettings jpeg;
    const OpenRasterLayers* layers = nullptr; // OpenRaster's, null for the other containers
};

class ImagingFileStream final : public Object<IWICStream> {
public:
    HRESULT InitializeFromFilename(LPCWSTR fileName, DWORD access) override;

    // Encodes image with the codec of codecExtension (".png", ...) and `inputs` into the
    // temporary file; every write is checked (the flush to the disk and the size on disk at
    // Commit). Fault name "IWICStream::Write".
    HRESULT WriteImage(const char* codecExtension, const cv::Mat& image, const CodecInputs& inputs);
    // Writes `metadata` into the written file (PhotoMetadata::WriteInto); a failure leaves
    // the file as it was.
    HRESULT WriteMetadata(const PhotoMetadata& metadata, int width, int height);
    // Puts the written file in place of the target. Fault name "IWICStream::Commit".
    HRESULT Commit();

private:
    enum class State { Fresh, Open, Written, Committed };

    ~ImagingFileStream() override;
    HRESULT WritePngMetadata(const PhotoMetadata& metadata, int width, int height);
    HRESULT WriteJpegMetadata(const PhotoMetadata& metadata, int width, int height);
    HRESULT WriteMetadataBeforeImage(const PhotoMetadata& metadata, int width, int height, std::size_t headerBytes,
                                     std::size_t keptBytes, const std::vector<unsigned char>& closing);
    HRESULT WriteTiffMetadata(const PhotoMetadata& metadata, int width, int height);
    HRESULT RewriteWithMetadata(const PhotoMetadata& metadata, int width, int height);
    HRESULT ReplaceAround(std::span<const unsigned char> head, std::uint64_t from, std::span<const unsigned char> tail);

    // The written file's codecs whose metadata goes in without the file read back whole.
    enum class Container { Other, Png, Jpeg, Tiff };

    State state = State::Fresh;
    Container container = Container::Other;
    int imageType = 0; // the written image's OpenCV type
    std::unique_ptr<base::FileReplacement> file;
};

} // namespace gpu
