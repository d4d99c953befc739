/*
 * Cuts a bitmap into squares once, at construction, and hands them out by index as images or
 * icons.
 */
#include "platform/framework/ImageStrip.h"

#include "platform/framework/Resources.h"

#include <QPixmap>

namespace fw {

ImageStrip::ImageStrip(const QImage& strip, int count)
{
    if (strip.isNull())
        return;
    // A 160 by 16 strip gives ten squares of 16 when count is 0; a count of 5 gives a width of 32,
    // with the copied height limited to 16.
    const int side = count > 0 ? strip.width() / count : strip.height();
    if (side <= 0)
        return;
    const int squares = count > 0 ? count : strip.width() / side;
    images.reserve(size_t(squares));
    for (int i = 0; i < squares; ++i)
        images.push_back(strip.copy(i * side, 0, side, std::min(side, strip.height())));
}

ImageStrip ImageStrip::Load(UINT resourceId)
{
    return ImageStrip(LoadImage(resourceId));
}

QImage ImageStrip::GetImage(int index) const
{
    return index >= 0 && index < GetCount() ? images[size_t(index)] : QImage();
}

QIcon ImageStrip::GetIcon(int index) const
{
    const QImage image = GetImage(index);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace fw
