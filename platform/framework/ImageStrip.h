#pragma once
// A row of equal square images in one bitmap, laid out left to right (the
// ribbon's small and large images). Index i is the i-th square.

#include "platform/framework/Constants.h"

#include <QIcon>
#include <QImage>

#include <vector>

namespace fw {

class ImageStrip {
public:
    ImageStrip() = default;
    // Cut into `count` squares, or into squares as high as the strip when 0.
    explicit ImageStrip(const QImage& strip, int count = 0);
    // The strip of image resource `resourceId`; empty when there is none.
    static ImageStrip Load(UINT resourceId);

    int GetCount() const { return int(images.size()); }
    // Null when the index is outside the strip (-1 means no image).
    QImage GetImage(int index) const;
    QIcon GetIcon(int index) const;

private:
    std::vector<QImage> images;
};

} // namespace fw
