#include "controls/PeepholeStroke.h"

#include "platform/framework/Archive.h"

#include <cstdint>

fw::Archive& operator<<(fw::Archive& archive, const PeepholeStroke& stroke)
{
    return archive << stroke.x1 << stroke.y1 << stroke.x2 << stroke.y2 << stroke.width
                   << std::uint8_t(stroke.paint ? 1 : 0);
}

fw::Archive& operator>>(fw::Archive& archive, PeepholeStroke& stroke)
{
    std::uint8_t paint = 0;
    archive >> stroke.x1 >> stroke.y1 >> stroke.x2 >> stroke.y2 >> stroke.width >> paint;
    stroke.paint = paint != 0;
    return archive;
}

void StoreStrokeList(fw::Archive& archive, const std::vector<PeepholeStroke>& strokes)
{
    archive << std::uint32_t(strokes.size());
    for (const PeepholeStroke& stroke : strokes)
        archive << stroke;
}
