#include "platform/gpu/d2d/Painter2D.h"

#include "platform/gpu/d2d/Bitmap2D.h"
#include "platform/gpu/d2d/ScaledBitmapBlend.h"
#include "platform/gpu/d2d/StrokeStyle2D.h"
#include "platform/gpu/raster/WorkerPool.h"

#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu {
namespace {

// `swapRedBlue`: the colour goes to pixels painted with red and blue exchanged (see Begin).
QColor ToQColor(const D2D1_COLOR_F& c, bool swapRedBlue, float opacity = 1.0f)
{
    const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float red = swapRedBlue ? c.b : c.r;
    const float blue = swapRedBlue ? c.r : c.b;
    return QColor::fromRgbF(unit(red), unit(c.g), unit(blue), unit(c.a * opacity));
}

QColor BrushColour(ID2D1Brush* brush, bool swapRedBlue)
{
    // The only brush kind is the solid-colour brush.
    auto* solid = static_cast<ID2D1SolidColorBrush*>(brush);
    return ToQColor(solid->GetColor(), swapRedBlue, solid->GetOpacity());
}

D2D1_STROKE_STYLE_PROPERTIES StyleOf(ID2D1StrokeStyle* style)
{
    return style ? static_cast<StrokeStyle2D*>(style)->Properties() : D2D1::StrokeStyleProperties();
}

Qt::PenCapStyle CapOf(D2D1_CAP_STYLE cap)
{
    switch (cap) {
    case D2D1_CAP_STYLE_ROUND: return Qt::RoundCap;
    case D2D1_CAP_STYLE_SQUARE: return Qt::SquareCap;
    default: return Qt::FlatCap;
    }
}

Qt::PenJoinStyle JoinOf(D2D1_LINE_JOIN join)
{
    switch (join) {
    case D2D1_LINE_JOIN_ROUND: return Qt::RoundJoin;
    case D2D1_LINE_JOIN_BEVEL: return Qt::BevelJoin;
    default: return Qt::SvgMiterJoin;
    }
}

QPen PenOf(ID2D1Brush* brush, bool swapRedBlue, FLOAT width, ID2D1StrokeStyle* style)
{
    const D2D1_STROKE_STYLE_PROPERTIES props = StyleOf(style);
    QPen pen(BrushColour(brush, swapRedBlue), width, Qt::SolidLine, CapOf(props.startCap), JoinOf(props.lineJoin));
    pen.setMiterLimit(props.miterLimit);
    return pen;
}

QPointF ToQPoint(D2D1_POINT_2F p) { return {p.x, p.y}; }

// How far a line's paint reaches beyond its end points along either axis: half its width, and
// for a square cap on a slant half the diagonal of the cap's square.
double LineReach(FLOAT width, ID2D1StrokeStyle* style)
{
    const bool square = StyleOf(style).startCap == D2D1_CAP_STYLE_SQUARE;
    return width / 2.0 * (square ? std::sqrt(2.0) : 1.0);
}

QRectF AroundEllipse(D2D1_POINT_2F centre, double radiusX, double radiusY)
{
    return QRectF(centre.x - radiusX, centre.y - radiusY, 2 * radiusX, 2 * radiusY).normalized();
}

// The premultiplied format with the same bytes in the other channel order (R, G, B, A bytes
// against B, G, R, A), or Format_Invalid.
QImage::Format SwappedFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied: return QImage::Format_ARGB32_Premultiplied;
    case QImage::Format_ARGB32_Premultiplied: return QImage::Format_RGBA8888_Premultiplied;
    default: return QImage::Format_Invalid;
    }
}

// The same pixels read in the other channel order, without a copy.
QImage SwappedView(const QImage& image)
{
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                  SwappedFormat(image.format()));
}

// The four bytes of a pixel as they lie in memory.
uint32_t PixelAt(const QImage& image, int x, int y)
{
    uint32_t value;
    std::memcpy(&value, image.constScanLine(y) + std::size_t(x) * 4, 4);
    return value;
}

} // namespace

void Painter2D::Begin(QImage& image, FLOAT dpiX, FLOAT dpiY, UniformTiles* tiles)
{
    targetImage = nullptr;
    targetTiles = nullptr;
    if (image.isNull())
        return;
    // Qt paints B, G, R, A words about three times faster than R, G, B, A bytes, with the same
    // arithmetic for every channel. So R, G, B, A pixels are painted as B, G, R, A words with
    // red and blue exchanged in every colour and source image, which gives the same bytes.
    swapRedBlue = image.format() == QImage::Format_RGBA8888_Premultiplied;
    deviceImage = swapRedBlue ? QImage(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                                       SwappedFormat(image.format()))
                              : QImage();
    if (!painter.begin(swapRedBlue ? &deviceImage : &image)) {
        deviceImage = QImage();
        return;
    }
    targetImage = &image;
    targetTiles = tiles;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpiX / 96.0, dpiY / 96.0);
}

void Painter2D::End()
{
    PaintPendingShapes();
    if (painter.isActive())
        painter.end();
    deviceImage = QImage();
    targetImage = nullptr;
    targetTiles = nullptr;
}

QRect Painter2D::MarkDrawn(const QRectF& bounds)
{
    const QRect whole(0, 0, targetImage->width(), targetImage->height());
    // Two pixels more on every side cover the anti-aliased rim and rounding.
    const QRectF device = painter.worldTransform().mapRect(bounds).adjusted(-2, -2, 2, 2);
    const bool finite = std::isfinite(device.left()) && std::isfinite(device.right()) &&
                        std::isfinite(device.top()) && std::isfinite(device.bottom());
    const QRect reach = finite ? device.intersected(QRectF(whole)).toAlignedRect() & whole : whole;
    if (targetTiles && !finite)
        targetTiles->MarkAllChanged();
    else if (targetTiles && !reach.isEmpty())
        targetTiles->MarkChanged(reach);
    return reach;
}

void Painter2D::AddShape(const Shape& shape, const QRectF& bounds)
{
    const QRect reach = MarkDrawn(bounds);
    if (reach.isEmpty())
        return;
    pendingShapes.push_back(shape);
    pendingPixels = pendingPixels.isEmpty() ? reach : pendingPixels.united(reach);
}

void Painter2D::PaintShape(QPainter& painter, const Shape& shape)
{
    painter.setPen(shape.pen);
    painter.setBrush(shape.brush);
    switch (shape.kind) {
    case Shape::Kind::Line:
        painter.drawLine(shape.from, shape.to);
        break;
    case Shape::Kind::Ellipse:
        painter.drawEllipse(shape.from, shape.radiusX, shape.radiusY);
        break;
    case Shape::Kind::Square:
        painter.drawRect(QRectF(shape.from.x() - shape.radiusX, shape.from.y() - shape.radiusY, 2 * shape.radiusX,
                                2 * shape.radiusY));
        break;
    }
}

void Painter2D::PaintPendingShapes()
{
    const int parts = WorkerPool::Shared().Concurrency();
    if (pendingShapes.size() >= BandedFromShapes && pendingPixels.height() >= parts)
        PaintPendingShapesInBands(parts);
    else
        for (const Shape& shape : pendingShapes)
            PaintShape(painter, shape);
    pendingShapes.clear();
    pendingPixels = QRect();
}

void Painter2D::PaintPendingShapesInBands(int parts)
{
    // Each band of rows is painted by a painter of its own over those rows, shifted by whole
    // rows, which rasterizes every shape to the same bytes as one painter over the image.
    QImage& device = swapRedBlue ? deviceImage : *targetImage;
    uchar* const bits = device.bits();
    const QTransform transform = painter.worldTransform();
    const int top = pendingPixels.top();
    const int rows = pendingPixels.height();
    WorkerPool::Shared().Run(parts, [&](int part) {
        const int first = top + rows * part / parts;
        const int end = top + rows * (part + 1) / parts;
        QImage band(bits + qsizetype(first) * device.bytesPerLine(), device.width(), end - first,
                    device.bytesPerLine(), device.format());
        QPainter bandPainter(&band);
        bandPainter.setRenderHint(QPainter::Antialiasing);
        bandPainter.setTransform(transform * QTransform::fromTranslate(0, -first));
        for (const Shape& shape : pendingShapes)
            PaintShape(bandPainter, shape);
    });
}

void Painter2D::Clear(const D2D1_COLOR_F& colour)
{
    if (!painter.isActive())
        return;
    // The clear covers whatever the shapes would have painted.
    pendingShapes.clear();
    pendingPixels = QRect();
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), ToQColor(colour, swapRedBlue));
    painter.restore();
    if (targetTiles)
        targetTiles->Fill(PixelAt(*targetImage, 0, 0));
}

void Painter2D::DrawLine(D2D1_POINT_2F from, D2D1_POINT_2F to, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
{
    if (!painter.isActive() || !brush || width <= 0.0f)
        return;
    const double reach = LineReach(width, style);
    const QRectF bounds = QRectF(ToQPoint(from), ToQPoint(to)).normalized().adjusted(-reach, -reach, reach, reach);
    if (from.x != to.x || from.y != to.y) {
        AddShape({Shape::Kind::Line, ToQPoint(from), ToQPoint(to), 0, 0, PenOf(brush, swapRedBlue, width, style),
                  Qt::NoBrush},
                 bounds);
        return;
    }
    // QPainter draws nothing for a line of no length; its caps alone make the shape.
    const float half = width / 2;
    const QBrush fill(BrushColour(brush, swapRedBlue));
    switch (StyleOf(style).startCap) {
    case D2D1_CAP_STYLE_ROUND:
        AddShape({Shape::Kind::Ellipse, ToQPoint(from), {}, half, half, Qt::NoPen, fill}, bounds);
        break;
    case D2D1_CAP_STYLE_SQUARE:
        AddShape({Shape::Kind::Square, ToQPoint(from), {}, half, half, Qt::NoPen, fill}, bounds);
        break;
    default:
        MarkDrawn(bounds);
        break;
    }
}

void Painter2D::DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
{
    if (!painter.isActive() || !brush || width <= 0.0f)
        return;
    AddShape({Shape::Kind::Ellipse, ToQPoint(ellipse.point), {}, ellipse.radiusX, ellipse.radiusY,
              PenOf(brush, swapRedBlue, width, style), Qt::NoBrush},
             AroundEllipse(ellipse.point, double(ellipse.radiusX) + width, double(ellipse.radiusY) + width));
}

void Painter2D::FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush)
{
    if (!painter.isActive() || !brush)
        return;
    AddShape({Shape::Kind::Ellipse, ToQPoint(ellipse.point), {}, ellipse.radiusX, ellipse.radiusY, Qt::NoPen,
              QBrush(BrushColour(brush, swapRedBlue))},
             AroundEllipse(ellipse.point, ellipse.radiusX, ellipse.radiusY));
}

void Painter2D::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                           D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source)
{
    if (!painter.isActive() || !bitmap)
        return;
    PaintPendingShapes();
    auto* pixels = static_cast<Bitmap2D*>(bitmap);
    const QImage& image = pixels->Image();
    if (image.isNull())
        return;
    const D2D1_SIZE_F size = pixels->GetSize();
    const D2D1_RECT_F whole{0, 0, size.width, size.height};
    const D2D1_RECT_F& src = source ? *source : whole;
    const D2D1_RECT_F& dst = destination ? *destination : whole;
    if (src.right == src.left || src.bottom == src.top || dst.right == dst.left || dst.bottom == dst.top)
        return;
    MarkDrawn(QRectF(QPointF(dst.left, dst.top), QPointF(dst.right, dst.bottom)).normalized());
    // Source units to destination units, corner to corner: a rectangle given bottom row first
    // on both sides keeps the bitmap's orientation; given so on one side only, it mirrors.
    const double sx = (dst.right - dst.left) / (src.right - src.left);
    const double sy = (dst.bottom - dst.top) / (src.bottom - src.top);
    const QTransform toDestination(sx, 0, 0, sy, dst.left - src.left * sx, dst.top - src.top * sy);
    const QRectF sourceUnits = QRectF(QPointF(src.left, src.top), QPointF(src.right, src.bottom)).normalized();
    const QRectF sourcePixels(sourceUnits.left() * pixels->DpiX() / 96.0, sourceUnits.top() * pixels->DpiY() / 96.0,
                              sourceUnits.width() * pixels->DpiX() / 96.0, sourceUnits.height() * pixels->DpiY() / 96.0);
    const QTransform pixelsToUnits = QTransform::fromScale(96.0 / pixels->DpiX(), 96.0 / pixels->DpiY());
    const QTransform toDevice = pixelsToUnits * toDestination * painter.worldTransform();
    if (interpolation == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR && targetImage->format() == image.format() &&
        toDevice.type() <= QTransform::TxScale) {
        BlendScaledBitmap(*targetImage, image, &pixels->Tiles(), {toDevice.m11(), toDevice.dx()},
                          {toDevice.m22(), toDevice.dy()}, toDevice.mapRect(sourcePixels), opacity);
        return;
    }
    painter.save();
    painter.setTransform(toDestination, true);
    painter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, interpolation == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    painter.drawImage(sourceUnits, swapRedBlue ? SwappedView(image) : image, sourcePixels);
    painter.restore();
}

} // namespace gpu
