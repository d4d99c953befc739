#pragma once
// Draws a premultiplied bitmap scaled (and possibly mirrored) into a rectangle of a premultiplied
// image of the same byte order, source-over with an opacity: bilinear sampling with CLAMP at the
// bitmap's edges and partial coverage along the rectangle's edges. The work is shared out over
// the worker pool; QPainter would rescale the whole bitmap for every draw instead.

#include "platform/gpu/raster/UniformTiles.h"

#include <QImage>
#include <QRectF>

namespace gpu {

// device = scale x source + offset along one axis (source in bitmap pixels, edges at integers).
struct AxisMap {
    double scale;
    double offset;
};

// `area`: the destination in target pixels (normalized). Both images 32-bit premultiplied.
// `sourceTiles`, when given, tell where the source is one colour: there that colour is blended
// without sampling (four equal texels mix to that texel, so the pixels are the same).
void BlendScaledBitmap(QImage& target, const QImage& source, const UniformTiles* sourceTiles, AxisMap x, AxisMap y,
                       const QRectF& area, float opacity);

} // namespace gpu
