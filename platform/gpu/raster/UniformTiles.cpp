/*
 * Keeps one byte per tile, 1 while the tile still holds the fill colour. Filling sets every byte,
 * drawing clears those its bounds touch, and a query succeeds only if each tile it overlaps is
 * still set, so a false answer does not prove that the pixels differ.
 */
#include "platform/gpu/raster/UniformTiles.h"

#include <algorithm>

namespace gpu {

// Part tiles at the right and bottom count: 33 pixels give (33 + 31) / 32 = 2 columns.
UniformTiles::UniformTiles(int w, int h, uint32_t fillColour)
    : width(std::max(0, w)), height(std::max(0, h)), columns((width + TileSize - 1) / TileSize),
      rows((height + TileSize - 1) / TileSize), colour(fillColour), uniform(std::size_t(columns) * rows, 1)
{
}

void UniformTiles::Fill(uint32_t fillColour)
{
    colour = fillColour;
    std::fill(uniform.begin(), uniform.end(), uint8_t{1});
}

void UniformTiles::MarkChanged(const QRect& pixels)
{
    const QRect inside = pixels.intersected(QRect(0, 0, width, height));
    if (inside.isEmpty())
        return;
    // QRect's right and bottom are inclusive: pixels 30 to 40 clear 40 / 32 - 30 / 32 + 1 = 2
    // tiles.
    for (int ty = inside.top() / TileSize; ty <= inside.bottom() / TileSize; ++ty)
        std::fill_n(uniform.begin() + std::ptrdiff_t(ty) * columns + inside.left() / TileSize,
                    inside.right() / TileSize - inside.left() / TileSize + 1, uint8_t{0});
}

void UniformTiles::MarkAllChanged()
{
    std::fill(uniform.begin(), uniform.end(), uint8_t{0});
}

void UniformTiles::CopyFrom(const UniformTiles& source)
{
    if (source.width == width && source.height == height) {
        colour = source.colour;
        uniform = source.uniform;
    } else {
        MarkAllChanged();
    }
}

bool UniformTiles::Uniform(int firstX, int lastX, int firstY, int lastY) const
{
    for (int ty = firstY / TileSize; ty <= lastY / TileSize; ++ty) {
        for (int tx = firstX / TileSize; tx <= lastX / TileSize; ++tx) {
            if (!TileUniform(tx, ty))
                return false;
        }
    }
    return true;
}

} // namespace gpu
