/*
 * Loads one pane's photo, shows it and keeps the decoded pixels for the alignment. A project load
 * can start decoding early with ReadImageFileAhead; LoadImageFile then takes that result if the
 * resolved path matches, or decodes on the spot. Both ways end in ShowImage, which sets the paths,
 * the display copy, the metadata and the view.
 */
#include "views/ViewMarker.h"

#include "graphics/Global.h"
#include "platform/base/NativePath.h"
#include "platform/framework/Archive.h"
#include "views/PhotoPath.h"

#include <exception>
#include <utility>

ImageFileRead CViewMarker::ReadImageFile(const std::string& path)
{
    return DecodeImageFile(path, ImagePixelLimit(), PhotoDepth::AsStored);
}

void CViewMarker::LoadImageFile(const char* path, const std::string& projectFolder)
{
    const std::string file = ResolvePhotoPath(path, projectFolder);
    ImageFileRead read = TakeImageRead(file);
    readStatus = read.status;
    readCause = read.cause;
    // The path is kept as given and the resolved file beside it, so that saving writes back the
    // same, possibly relative, path.
    ShowImage(path, std::move(read.image), file);
}

void CViewMarker::ReadImageFileAhead(const std::string& path, const std::string& projectFolder)
{
    ForgetImageReadAhead();
    const std::string file = ResolvePhotoPath(path, projectFolder);
    try {
        imageReadAhead = std::async(std::launch::async, ReadImageFile, file);
        // Set only once the thread has started: after an exception the path stays empty and no
        // decoding is pending.
        pathReadAhead = file;
    } catch (const std::exception&) {
        // Without a thread, or the memory to start one, the image is decoded when it is loaded.
    }
}

void CViewMarker::ForgetImageReadAhead()
{
    pathReadAhead.clear();
    // Replacing a future that came from std::async blocks until its thread has finished.
    imageReadAhead = std::future<ImageFileRead>();
}

ImageFileRead CViewMarker::TakeImageRead(const std::string& path)
{
    if (!imageReadAhead.valid() || pathReadAhead != path) {
        ForgetImageReadAhead();
        return ReadImageFile(path);
    }
    pathReadAhead.clear();
    // The member is emptied before get is called, so it holds no used-up future even if get
    // throws.
    return std::exchange(imageReadAhead, std::future<ImageFileRead>()).get();
}

// Metadata that cannot be read only costs the results their metadata.
void CViewMarker::ReadMetadata()
{
    metadata = {};
    if (image.empty())
        return;
    const HRESULT hr = gpu::PhotoMetadata::Read(imageFile, metadata);
    if (FAILED(hr))
        CGlobal::LogMessage(
            "CViewMarker::ShowImage() - metadata of the image not read, results made from it carry none", LogError, hr);
}

void CViewMarker::ShowImage(const std::string& path, cv::Mat decoded, const std::string& file)
{
    imagePath = path;
    imageFile = file.empty() ? path : file;
    image = std::move(decoded);
    // An 8-bit photo shares its pixels with the display; only deeper ones cost a second image.
    shown = image.depth() == CV_8U ? image : CGlobal::NarrowedForDisplay(image);
    // Needs image and imageFile as set above.
    ReadMetadata();
    markerControl.LoadImageMat(shown);
    const imageview::WorldRect& extent = markerControl.GetImageRect();
    markerControl.SetZoom(markerControl.GetMinZoom(), false);
    markerControl.SetPanOffsetFade((extent.left + extent.right) / 2, (extent.top + extent.bottom) / 2);
}

void CViewMarker::ForgetImage()
{
    imagePath.clear();
    imageFile.clear();
    image.release();
    shown.release();
}

std::optional<CViewMarker::ImageProblem> CViewMarker::FindImageProblem() const
{
    if (imagePath.empty())
        return std::nullopt;
    // No image although the status says Read is reported as Unreadable, so a missing picture does
    // not pass for a success.
    if (image.empty())
        return ImageProblem{imagePath,
            readStatus == ImageFileRead::Status::Read ? ImageFileRead::Status::Unreadable : readStatus, readCause};
    if (readStatus == ImageFileRead::Status::Damaged)
        return ImageProblem{imagePath, readStatus, readCause};
    return std::nullopt;
}

void CViewMarker::Serialize(fw::Archive& archive)
{
    if (archive.IsStoring()) {
        archive.WriteString(imagePath);
    } else {
        const std::string path = archive.ReadString();
        LoadImageFile(path.c_str(), ProjectFolderOf(base::NativePath(archive.GetFileName()).toStdString()));
    }
    markerControl.Serialize(archive);
}
