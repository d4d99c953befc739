// Uniform tiles of 2-D bitmaps: drawing takes out every tile it may touch, so a tile still
// called uniform holds the fill colour; and the scaled blend, which skips sampling there and
// mixes in SSE2 words elsewhere, gives the pixels of the straightforward blend.

#include "platform/gpu/raster/BilinearWalker.h"
#include "platform/gpu/d2d/Bitmap2D.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/d2d/ScaledBitmapBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using gpu::UniformTiles;

// Copies the four bytes as they lie in memory, without needing the row pointer to be aligned for a
// 32-bit read. Values compare equal only when the four channels match.
uint32_t PixelAt(const QImage& image, int x, int y)
{
    uint32_t value;
    std::memcpy(&value, image.constScanLine(y) + std::size_t(x) * 4, 4);
    return value;
}

// A premultiplied pixel: no channel above alpha.
uint32_t RandomPremultiplied(std::mt19937& random)
{
    const uint32_t alpha = random() % 256;
    // RGBA8888 stores alpha as the last byte, which is the top byte of a little-endian word. The
    // loop below fills the three colour bytes under it.
    uint32_t value = alpha << 24;
    // The modulus is alpha + 1, so a channel may equal alpha but not exceed it: with alpha 100 the
    // channels lie in 0 to 100. Alpha 0 gives the word 0.
    for (int shift = 0; shift < 24; shift += 8)
        value |= (alpha ? random() % (alpha + 1) : 0) << shift;
    return value;
}

// Every tile the map calls uniform holds its colour in every pixel.
void ExpectUniformTilesHoldTheColour(const QImage& image, const UniformTiles& tiles)
{
    // The check goes one way. A tile that is not called uniform is skipped, so a map that is too
    // cautious passes and one that claims too much fails.
    constexpr int T = UniformTiles::TileSize;
    for (int ty = 0; ty * T < image.height(); ++ty) {
        for (int tx = 0; tx * T < image.width(); ++tx) {
            // Both edges are inclusive and cut at the image border. With tiles of 16 pixels and a
            // width of 40, the third tile would run from 32 to 39.
            const int right = std::min(image.width(), (tx + 1) * T) - 1;
            const int bottom = std::min(image.height(), (ty + 1) * T) - 1;
            // The arguments are two inclusive ranges, left and right and then top and bottom, not
            // a corner with a size.
            if (!tiles.Uniform(tx * T, right, ty * T, bottom))
                continue;
            for (int y = ty * T; y <= bottom; ++y)
                for (int x = tx * T; x <= right; ++x)
                    ASSERT_EQ(PixelAt(image, x, y), tiles.Colour()) << "tile " << tx << "," << ty << " pixel " << x
                                                                    << "," << y;
        }
    }
}

class UniformTilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, D2D1_FACTORY_OPTIONS{D2D1_DEBUG_LEVEL_NONE},
                                    &factory),
                  S_OK);
        // One style per cap shape, used for the start, the end and the dashes. Caps reach
        // differently far past a line's ends, which changes the tiles a line may touch.
        for (const auto cap : {D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_ROUND}) {
            gpu::ComPtr<ID2D1StrokeStyle> style;
            ASSERT_EQ(factory->CreateStrokeStyle(D2D1::StrokeStyleProperties(cap, cap, cap, D2D1_LINE_JOIN_MITER, 10.0f),
                                                 nullptr, 0, &style),
                      S_OK);
            styles.push_back(style);
        }
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, nullptr),
                  S_OK);
        // This small texture only backs `parent`, from which MakeTarget creates the bitmap
        // targets. Nothing is drawn on it.
        const D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_RENDER_TARGET, 0, 0};
        gpu::ComPtr<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        gpu::ComPtr<IDXGISurface> surface;
        ASSERT_EQ(texture->QueryInterface(IID_PPV_ARGS(&surface)), S_OK);
        const auto properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT,
            D2D1::PixelFormat(DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
        ASSERT_EQ(factory->CreateDxgiSurfaceRenderTarget(surface.Get(), properties, &parent), S_OK);
    }

    // A bitmap target of w x h pixels whose units are `scale` pixels.
    gpu::ComPtr<ID2D1BitmapRenderTarget> MakeTarget(UINT w, UINT h, float scale)
    {
        gpu::ComPtr<ID2D1BitmapRenderTarget> target;
        // The first size is in units and the second in pixels. With w = 100 and scale 2 the target
        // is 50 units wide over 100 pixels, so a line of width 3 covers 6 pixels.
        EXPECT_EQ(parent->CreateCompatibleRenderTarget(D2D1::SizeF(w / scale, h / scale), D2D1::SizeU(w, h), &target),
                  S_OK);
        return target;
    }

    static gpu::Bitmap2D* BitmapOf(ID2D1BitmapRenderTarget* target)
    {
        gpu::ComPtr<ID2D1Bitmap> bitmap;
        EXPECT_EQ(target->GetBitmap(&bitmap), S_OK);
        // The cast relies on the bitmaps of these targets being gpu::Bitmap2D. The local reference
        // ends here, so the pointer is good only while the caller keeps the target.
        return static_cast<gpu::Bitmap2D*>(bitmap.Get());  // the target keeps it
    }

    gpu::ComPtr<ID2D1Factory> factory;
    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<ID2D1RenderTarget> parent;
    std::vector<gpu::ComPtr<ID2D1StrokeStyle>> styles;
};

TEST_F(UniformTilesTest, DrawingTakesOutEveryTileItTouches)
{
    // A fixed seed repeats the same sequence of draws on each run, so a failing round can be
    // reproduced. Adding or removing a random call shifts everything after it.
    std::mt19937 random(7);
    // Reaches 20 units past each edge, so shapes are also cut by the border or miss the bitmap.
    const auto coordinate = [&](float extent) { return std::uniform_real_distribution<float>(-20, extent + 20)(random); };
    for (int round = 0; round < 100; ++round) {
        // At least 40 pixels each way, which keeps w - 9 and h - 7 positive for the copy position
        // further down.
        const UINT w = 40 + random() % 200, h = 40 + random() % 150;
        // Every third round has units equal to pixels. The others use a fractional scale, where
        // shape edges fall between pixels.
        const float scale = round % 3 == 0 ? 1.0f : std::uniform_real_distribution<float>(0.3f, 3.0f)(random);
        const auto target = MakeTarget(w, h, scale);
        gpu::Bitmap2D* bitmap = BitmapOf(target.Get());
        const float uw = w / scale, uh = h / scale;
        gpu::ComPtr<ID2D1SolidColorBrush> brush;
        ASSERT_EQ(target->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), &brush), S_OK);
        gpu::ComPtr<ID2D1BitmapRenderTarget> small = MakeTarget(9, 7, 1.0f);
        small->BeginDraw();
        small->Clear(D2D1::ColorF(0.2f, 0.4f, 0.6f, 0.8f));
        ASSERT_EQ(small->EndDraw(), S_OK);
        gpu::ComPtr<ID2D1Bitmap> stamp;
        ASSERT_EQ(small->GetBitmap(&stamp), S_OK);

        target->BeginDraw();
        // Alternates between opaque red and fully transparent as the colour that untouched tiles
        // must still hold.
        target->Clear(round % 2 ? D2D1::ColorF(1, 0, 0, 1) : D2D1::ColorF(0, 0, 0, 0));
        // Counts down to 0 inclusive, so a round draws one to three times.
        for (int i = int(random() % 3); i >= 0; --i) {
            // Green is always 1, while neither clear colour has any, and alpha is at least 0.01:
            // faint strokes are included as well as strong ones.
            brush->SetColor(D2D1::ColorF(float(random() % 2), 1, 0, std::uniform_real_distribution<float>(0.01f, 1)(random)));
            const D2D1_POINT_2F from{coordinate(uw), coordinate(uh)};
            // About one line in eight has no length, so whatever shows of it comes from its caps.
            const D2D1_POINT_2F to = random() % 8 == 0 ? from : D2D1_POINT_2F{coordinate(uw), coordinate(uh)};
            const float width = std::uniform_real_distribution<float>(0.1f, 60)(random);
            switch (random() % 4) {
            case 0:
            case 1: target->DrawLine(from, to, brush.Get(), width, styles[random() % styles.size()].Get()); break;
            case 2: target->DrawEllipse(D2D1::Ellipse(from, width, width / 2), brush.Get(), width / 3, nullptr); break;
            default:
                target->FillEllipse(D2D1::Ellipse(from, width, 2 * width), brush.Get());
                // The bottom edge, to.y - width / 2, lies above the top edge, so the rectangle
                // arrives reversed in y. The tiles to take out must be found whichever edge is the
                // smaller one.
                target->DrawBitmap(stamp.Get(), D2D1::RectF(to.x, to.y, to.x + width, to.y - width / 2), 0.7f,
                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
                break;
            }
        }
        ASSERT_EQ(target->EndDraw(), S_OK);
        // Read after EndDraw, when the drawing calls of this round are complete in the image and
        // the map.
        ExpectUniformTilesHoldTheColour(bitmap->Image(), bitmap->Tiles());

        // A partial copy takes out what it covers; a whole copy takes over the source's tiles.
        const D2D1_POINT_2U at{UINT(random() % (w - 9)), UINT(random() % (h - 7))};
        // The stamp is 9 by 7 and `at` is at most (w - 10, h - 8), so it lies wholly inside the
        // bitmap.
        ASSERT_EQ(bitmap->CopyFromBitmap(&at, stamp.Get(), nullptr), S_OK);
        ExpectUniformTilesHoldTheColour(bitmap->Image(), bitmap->Tiles());
        const auto copy = MakeTarget(w, h, scale);
        gpu::Bitmap2D* copied = BitmapOf(copy.Get());
        // Without a point and a rectangle the whole bitmap is copied, which fits because `copy`
        // was made with the same pixel size.
        ASSERT_EQ(copied->CopyFromBitmap(nullptr, bitmap, nullptr), S_OK);
        ExpectUniformTilesHoldTheColour(copied->Image(), copied->Tiles());
    }
}

// The blend done the straightforward way: every pixel sampled with clamping and blended in
// the 16-bit lanes of a 64-bit word.
void ReferenceBlend(QImage& target, const QImage& source, gpu::AxisMap x, gpu::AxisMap y, const QRectF& area,
                    float opacity)
{
    // The share of pixel i, which spans i to i + 1, that lies between low and high. For an area
    // from 2.25 to 5, pixel 2 gives 3 - 2.25 = 0.75 and pixel 3 gives 1. Pixels outside come out
    // negative and are clamped to 0.
    const auto overlap = [](int i, double low, double high) {
        return std::clamp(std::min(i + 1.0, high) - std::max(double(i), low), 0.0, 1.0);
    };
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    // The columns are those the area touches even partly, cut at the target. An area from 2.25 to
    // 5 gives first column 2 and last column ceil(5) - 1 = 4.
    const int firstColumn = std::max(0, int(std::floor(area.left())));
    const int lastColumn = std::min(target.width() - 1, int(std::ceil(area.right())) - 1);
    const gpu::TextureBinding texels{source.constBits(), source.width(), source.height(),
                                     std::size_t(source.bytesPerLine())};
    for (int row = std::max(0, int(std::floor(area.top()))); row < std::min(target.height(), int(std::ceil(area.bottom())));
         ++row) {
        const double rowCover = overlap(row, area.top(), area.bottom());
        // Takes the pixel centre back through target = source * scale + offset and divides by the
        // source size. With offset 10, scale 2 and a source 20 wide, column 14 lands at (14.5 -
        // 10) / 2 = 2.25 texels, so u is 0.1125.
        const double u = ((firstColumn + 0.5 - x.offset) / x.scale) / source.width();
        const double v = ((row + 0.5 - y.offset) / y.scale) / source.height();
        // A step of one column moves u by 1 / (scale * width), 0.025 in the example above. v stays
        // fixed along a row, hence the 0.0.
        gpu::BilinearWalker walker(texels, {nullptr, lastColumn - firstColumn + 1, u, v, 1.0 / (x.scale * source.width()), 0.0});
        for (int column = firstColumn; column <= lastColumn; ++column, walker.Step()) {
            // The weight runs from 0 to 256 rather than 255, so full cover at full opacity is an
            // exact shift by 8. Half opacity on a fully covered pixel gives 128.
            const auto alpha = uint32_t(std::lround(opacity * rowCover * overlap(column, area.left(), area.right()) * 256));
            // A lane of 255 times a weight of 256 is 65280, which still fits into 16 bits, so no
            // product carries into the neighbouring lane.
            const gpu::Lanes colour = ((walker.Sample() * alpha + gpu::LaneHalf) >> 8) & gpu::LaneMask;
            uint8_t* pixel = target.scanLine(row) + column * 4;
            // The top lane of `colour` is its alpha, already weighted. The target keeps the rest,
            // 255 minus that alpha.
            const gpu::Lanes t = gpu::ToLanes(gpu::Load32(pixel)) * (255 - uint32_t(colour >> 48)) + gpu::LaneHalf;
            // Divides by 255 with rounding, without a division. With a rounding half of 128, 200 *
            // 155 = 31000 becomes 31128, adding its upper byte 121 gives 31249, and the shift
            // leaves 122, as 31000 / 255 = 121.57 does when rounded.
            const gpu::Lanes kept = ((t + ((t >> 8) & gpu::LaneMask)) >> 8) & gpu::LaneMask;
            // The plain sum does not overflow for premultiplied pixels: a colour lane is at most
            // the source alpha, and a kept lane at most 255 minus it.
            gpu::Store32(pixel, gpu::FromLanes(colour + kept));
        }
    }
}

// The blend told where the source is uniform, the one sampling everywhere and the reference,
// over the same target.
struct BlendResults {
    QImage overTiles, sampled, reference;
};

TEST(ScaledBitmapBlend, GivesThePixelsOfTheStraightforwardBlend)
{
    std::mt19937 random(11);
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + random() % 160, h = 1 + random() % 120;
        QImage source(w, h, QImage::Format_RGBA8888_Premultiplied);
        // Every fifth round has a fully transparent fill, the others a random one.
        const uint32_t fill = round % 5 == 0 ? 0 : RandomPremultiplied(random);
        // The map starts out claiming the fill everywhere, so the image has to be filled with the
        // same value before it is used.
        UniformTiles tiles(w, h, fill);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(source.scanLine(y) + x * 4, &fill, 4);
        for (int patch = int(random() % 4); patch > 0; --patch) {
            const QRect rect(int(random() % w), int(random() % h), 1 + int(random() % 20), 1 + int(random() % 20));
            // The rectangle may hang over the right and bottom border and is passed uncut, while
            // the loops below clip their writes. Marking has to cover those writes, or the blend
            // would take the fill colour where the patch is.
            tiles.MarkChanged(rect);
            for (int y = rect.top(); y <= std::min(rect.bottom(), h - 1); ++y)
                for (int x = rect.left(); x <= std::min(rect.right(), w - 1); ++x) {
                    const uint32_t value = RandomPremultiplied(random);
                    std::memcpy(source.scanLine(y) + x * 4, &value, 4);
                }
        }
        const int tw = 1 + random() % 90, th = 1 + random() % 60;
        BlendResults targets{QImage(tw, th, QImage::Format_RGBA8888_Premultiplied), {}, {}};
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const uint32_t value = RandomPremultiplied(random);
                std::memcpy(targets.overTiles.scanLine(y) + x * 4, &value, 4);
            }
        // Deep copies, so the three blends start from the same pixels and each writes to memory of
        // its own.
        targets.sampled = targets.overTiles.copy();
        targets.reference = targets.overTiles.copy();
        // On each axis about one round in four has a negative scale, which mirrors the source.
        const double sx = real(0.05, 3) * (random() % 4 == 0 ? -1 : 1), sy = real(0.05, 3) * (random() % 4 == 0 ? -1 : 1);
        const gpu::AxisMap x{sx, real(-20, tw + 20)}, y{sy, real(-20, th + 20)};
        // The two random corners may come in either order. Normalising puts left before right and
        // top before bottom, as ReferenceBlend needs for its column and row ranges.
        const QRectF area = QRectF(QPointF(real(-5, tw), real(-5, th)), QPointF(real(0, tw + 5), real(0, th + 5))).normalized();
        const float opacity = round % 7 == 0 ? 1.0f : float(real(0, 1));
        gpu::BlendScaledBitmap(targets.overTiles, source, &tiles, x, y, area, opacity);
        // A null map makes the blend sample everywhere.
        gpu::BlendScaledBitmap(targets.sampled, source, nullptr, x, y, area, opacity);
        ReferenceBlend(targets.reference, source, x, y, area, opacity);
        // Compared bit for bit, without tolerance. This one comes first: if it holds and the next
        // fails, the difference comes from using the tile map and not from the blending itself.
        ASSERT_EQ(targets.sampled, targets.reference) << "round " << round;
        ASSERT_EQ(targets.overTiles, targets.reference) << "round " << round;
    }
}

} // namespace
