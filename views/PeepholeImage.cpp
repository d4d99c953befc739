/*
 * Turns an image file into a grey mask for the peephole, or into a sentence saying why it cannot
 * be used.
 */
#include "views/PeepholeImage.h"

#include "graphics/ImageFile.h"
#include "platform/base/NativePath.h"

#include <opencv2/imgproc.hpp>

PeepholeImageRead ReadPeepholeImage(const QString& path, cv::Size primarySize)
{
    const ImageFileRead read = DecodeImageFile(base::NativePath(path).toStdString());
    if (read.status != ImageFileRead::Status::Read) {
        const QString cause = read.status == ImageFileRead::Status::Missing ? QStringLiteral("no such file") : read.cause;
        return {{}, QStringLiteral("cannot read the peephole image \"%1\" (%2)").arg(path, cause)};
    }
    // The image is refused rather than scaled, because each mask pixel belongs to the primary's
    // pixel at the same place.
    if (read.image.size() != primarySize)
        return {{}, QStringLiteral("the peephole image \"%1\" is %2 x %3 pixels, the primary photo %4 x %5")
                        .arg(path)
                        .arg(read.image.cols)
                        .arg(read.image.rows)
                        .arg(primarySize.width)
                        .arg(primarySize.height)};
    PeepholeImageRead result;
    // Alpha plays no part in this conversion: a fully transparent white pixel still becomes 255.
    cv::cvtColor(read.image, result.mask, cv::COLOR_RGBA2GRAY);
    return result;
}
