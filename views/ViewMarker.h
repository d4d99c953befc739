#pragma once
// A pane of the marking workspace: one marker control, the path of the image it shows and
// the decoded image the alignment reads (the primary in the left pane, the secondary in
// the right one).

#include "controls/ImageViewMarker.h"
#include "platform/gpu/imaging/PhotoMetadata.h"
#include "graphics/ImageFile.h"
#include "views/SingleControlView.h"

#include <opencv2/core/mat.hpp>

#include <future>
#include <optional>
#include <string>

namespace fw {
class Archive;
}

class CViewMarker : public CSingleControlView {
public:
    CImageViewMarker markerControl;
    std::string imagePath; // 8-bit path bytes, as stored in a project
    std::string imageFile; // where the image was read from: imagePath resolved
    // 8-bit R, G, B, A, or 16-bit B, G, R for a 16-bit PNG or TIFF (PhotoDepth.h); empty when
    // the file could not be read.
    cv::Mat image;
    // What the controls show of `image`: itself, or its 8-bit copy for a 16-bit photo.
    cv::Mat shown;
    gpu::PhotoMetadata metadata; // the image file's profile, Exif and XMP, carried into results
    // How the last LoadImageFile went: why there is no image, or what is damaged in it.
    ImageFileRead::Status readStatus = ImageFileRead::Status::Read;
    QString readCause;

    // Decodes an image file at its depth after checking that it can be held and shown.
    static ImageFileRead ReadImageFile(const std::string& path);
    // Remembers `path`, reads it and shows it fitted; an unreadable file leaves the pane
    // without an image but with the path (a project keeps naming it). The outcome is kept
    // in readStatus and readCause. A relative `path` is read beside the project in
    // `projectFolder` when it is there (ResolvePhotoPath).
    void LoadImageFile(const char* path, const std::string& projectFolder = {});
    // Starts decoding `path` on a thread of its own for the LoadImageFile of the same path
    // and folder that follows, so that the other pane's image is decoded meanwhile.
    void ReadImageFileAhead(const std::string& path, const std::string& projectFolder = {});
    // Drops a decoding started ahead that no LoadImageFile took (waits for its thread).
    void ForgetImageReadAhead();
    // Remembers `path` and shows `decoded` (read from `file`, by default `path` itself)
    // fitted and centred.
    void ShowImage(const std::string& path, cv::Mat decoded, const std::string& file = {});

    // The pane names no image file any more and holds no decoded image.
    void ForgetImage();
    // An image file that could not be read, or was damaged.
    struct ImageProblem {
        std::string path;
        ImageFileRead::Status status;
        QString cause;
    };
    // What went wrong with the image file the pane names, if anything: it could not be read
    // (no image), or it was damaged (shown as far as it could be read).
    std::optional<ImageProblem> FindImageProblem() const;

    // Storing: the path, then the markers. Loading: the path, the image it names (beside the
    // archive's file first), then the markers, which the image load has just emptied the list for.
    void Serialize(fw::Archive& archive);

protected:
    CImageViewBase& HostedControl() override { return markerControl; }

private:
    // The metadata of the shown image's file; none without an image.
    void ReadMetadata();
    // The image decoded ahead from `path`, or else `path` decoded now.
    ImageFileRead TakeImageRead(const std::string& path);

    std::string pathReadAhead;
    std::future<ImageFileRead> imageReadAhead;
};
