#pragma once
// The colour profile, Exif and XMP of a photo, read once when the photo is opened and written
// into the encoded file of a result made from it, so colour-managed viewers show the right
// colours and catalogues keep the camera, exposure, date and place. Read and written with
// exiv2; its exceptions never leave these functions.

#include "platform/gpu/com/Com.h"

#include <memory>
#include <string>
#include <vector>

namespace gpu {

class PhotoMetadata {
public:
    // Reads the metadata of the photo at `path` (file-name bytes). Damaged or unreadable
    // metadata gives an empty object and a failure code; a photo without any gives an empty
    // object and S_OK. Fault name "PhotoMetadata::Read".
    static HRESULT Read(const std::string& path, PhotoMetadata& metadata);

    // True when there is neither a profile nor Exif nor XMP.
    bool IsEmpty() const { return !content; }

    // Writes profile, Exif and XMP into `file`, the bytes of a finished JPEG, PNG or TIFF
    // image of `width` x `height` pixels written upright: Orientation 1, those dimensions, no
    // embedded thumbnail. `file` changes only when the whole write succeeds. Works in memory,
    // so a disk that fills up cannot leave a half-rewritten image behind.
    HRESULT WriteInto(std::vector<unsigned char>& file, int width, int height) const;

private:
    struct Content;
    // Shared and never changed once read: copies cost nothing.
    std::shared_ptr<const Content> content;
};

} // namespace gpu
