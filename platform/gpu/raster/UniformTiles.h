#pragma once
// Which square tiles of an image are known to hold one colour, the same for every such
// tile: the colour of the last fill, with the tiles drawn on since then taken out. An overlay
// painted with a band of strokes over one cleared colour is mostly such tiles, and sampling
// there can be skipped: four equal texels mix to that texel. Drawing marks the bounds of what
// it may have touched (generously; a tile wrongly taken out only costs speed).

#include <QRect>

#include <cstdint>
#include <vector>

namespace gpu {

class UniformTiles {
public:
    static constexpr int TileSize = 32;

    UniformTiles() = default;
    // An image of this size whose every pixel is `colour` (its four bytes as in memory).
    UniformTiles(int width, int height, uint32_t colour);

    // Every pixel is `colour` now.
    void Fill(uint32_t colour);
    // The pixels inside `pixels` may hold anything now.
    void MarkChanged(const QRect& pixels);
    void MarkAllChanged();
    // Takes over another image's state (its pixels were copied whole onto these).
    void CopyFrom(const UniformTiles& source);

    uint32_t Colour() const { return colour; }
    // Every pixel of columns [firstX, lastX] x rows [firstY, lastY] (inside the image) is Colour().
    bool Uniform(int firstX, int lastX, int firstY, int lastY) const;

private:
    bool TileUniform(int tileX, int tileY) const { return uniform[std::size_t(tileY) * columns + tileX] != 0; }

    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    uint32_t colour = 0;
    std::vector<uint8_t> uniform;  // one per tile, row by row
};

} // namespace gpu
