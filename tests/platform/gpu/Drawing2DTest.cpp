// The 2-D layer: anti-aliased lines and discs, bitmaps drawn between rectangles of either
// orientation, bitmap targets that keep their pixels, and targets on imaging bitmaps.

#include "platform/gpu/d2d/Bitmap2D.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/WIC.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using Pixel = std::array<uint8_t, 4>;

// Fixture for the drawing tests. SetUp makes only the factory and the round stroke style; device,
// surface, target and brush stay null until a test calls MakeSurfaceTarget, which therefore comes
// before any drawing on them.
class Drawing2DTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, D2D1_FACTORY_OPTIONS{D2D1_DEBUG_LEVEL_NONE},
                                    &factory),
                  S_OK);
        const D2D1_STROKE_STYLE_PROPERTIES round = D2D1::StrokeStyleProperties(
            D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f);
        ASSERT_EQ(factory->CreateStrokeStyle(round, nullptr, 0, &roundStyle), S_OK);
    }

    // Injected faults live outside the fixture, so one that a failed test never used up would
    // otherwise strike a later test.
    void TearDown() override { gpu::ClearFaults(); }

    // A render target on the surface of a Size x Size texture, cleared to opaque black.
    void MakeSurfaceTarget()
    {
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0x21, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, nullptr),
                  S_OK);
        // One mip level, one array slice and one sample: a texture can be queried for IDXGISurface
        // only when it has a single subresource, and it needs the render target binding to be
        // drawn on.
        const D3D11_TEXTURE2D_DESC desc{Size, Size, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_RENDER_TARGET, 0, 0};
        gpu::ComPtr<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        ASSERT_EQ(texture->QueryInterface(IID_PPV_ARGS(&surface)), S_OK);
        // At 96 dpi one drawing unit is one pixel, so the coordinates in the tests can be read as
        // pixel edges: pixel 20 covers 20 to 21.
        const auto properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT,
            D2D1::PixelFormat(DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
        ASSERT_EQ(factory->CreateDxgiSurfaceRenderTarget(surface.Get(), properties, &target), S_OK);
        ASSERT_EQ(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush), S_OK);
        target->BeginDraw();
        // CoveredArea relies on this black background, because white drawn over it with coverage c
        // leaves a red value of 255 c.
        target->Clear(D2D1::ColorF(0, 0, 0, 1));
        ASSERT_EQ(target->EndDraw(), S_OK);
    }

    // Pixel (x, y) of the surface as R, G, B, A.
    Pixel At(int x, int y)
    {
        // Maps and unmaps the surface for every pixel, which is slow but leaves nothing mapped
        // when the next BeginDraw comes. Tests call it after EndDraw, when the drawing is
        // complete.
        DXGI_MAPPED_RECT mapped{};
        EXPECT_EQ(surface->Map(&mapped, DXGI_MAP_READ), S_OK);
        Pixel p;
        // Rows are stepped by the mapped pitch and not by 64 * 4 = 256, since a mapped row may be
        // padded.
        std::memcpy(p.data(), mapped.pBits + y * mapped.Pitch + x * 4, 4);
        surface->Unmap();
        return p;
    }

    // Covered area in pixels: the red channel of white on black is the coverage.
    double CoveredArea()
    {
        // A full pixel adds 1 and one with red 128 adds about 0.5, so the sum can be compared with
        // the geometric area of a shape.
        double sum = 0;
        for (int y = 0; y < int(Size); ++y)
            for (int x = 0; x < int(Size); ++x)
                sum += At(x, y)[0] / 255.0;
        return sum;
    }

    static constexpr UINT Size = 64;
    gpu::ComPtr<ID2D1Factory> factory;
    gpu::ComPtr<ID2D1StrokeStyle> roundStyle;
    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<IDXGISurface> surface;
    gpu::ComPtr<ID2D1RenderTarget> target;
    gpu::ComPtr<ID2D1SolidColorBrush> brush;
};

TEST_F(Drawing2DTest, LineHasPartialCoverageAlongItsEdgesAndRoundCaps)
{
    MakeSurfaceTarget();
    target->BeginDraw();
    // 5 wide around y = 20: rows 18 to 21 full, rows 17 and 22 half covered.
    target->DrawLine(D2D1::Point2F(10, 20), D2D1::Point2F(40, 20), brush.Get(), 5.0f, roundStyle.Get());
    ASSERT_EQ(target->EndDraw(), S_OK);

    // The stroke runs from y = 17.5 to 22.5. Rows 19 and 21 lie wholly inside it and must be pure
    // white.
    EXPECT_EQ(At(25, 19)[0], 255);
    EXPECT_EQ(At(25, 21)[0], 255);
    // Half coverage is about 128. The bounds 64 and 192 leave room for the rasteriser's rounding
    // but exclude both an empty and a full pixel.
    EXPECT_GT(At(25, 17)[0], 64);
    EXPECT_LT(At(25, 17)[0], 192);
    // Row 16 ends at y = 17, above the stroke's edge at 17.5, so it keeps the cleared colour and
    // its opaque alpha.
    EXPECT_EQ(At(25, 16)[0], 0);
    EXPECT_EQ(At(25, 16)[3], 255);
    // The round cap reaches 2.5 past the end on the axis but not into the square's corner.
    EXPECT_GT(At(41, 19)[0], 200);
    // The cap is a disc of radius 2.5 around (40, 20). The farthest corner of pixel (41, 19) is
    // 2.24 away, so it is full; the nearest corner of pixel (42, 17) is 2.83 away, so it is
    // outside. A square cap would have covered half of it.
    EXPECT_LT(At(42, 17)[0], 64);
    // Area: the 30 x 5 body and a full disc of diameter 5 from the two caps.
    EXPECT_NEAR(CoveredArea(), 30 * 5 + M_PI * 2.5 * 2.5, 2.0);
}

TEST_F(Drawing2DTest, ZeroLengthRoundCappedLineIsADiscOfTheLineWidth)
{
    MakeSurfaceTarget();
    target->BeginDraw();
    // Start and end are the same, so the line has no direction and no body, and only the round
    // caps are left to draw. They form a disc of radius 5 reaching from 25 to 35.
    target->DrawLine(D2D1::Point2F(30, 30), D2D1::Point2F(30, 30), brush.Get(), 10.0f, roundStyle.Get());
    ASSERT_EQ(target->EndDraw(), S_OK);
    EXPECT_EQ(At(29, 29)[0], 255);
    // Column 34 lies just inside the disc's right end at x = 35 and column 36 lies beyond it. The
    // first is only partly covered, so any value above zero will do.
    EXPECT_EQ(At(34, 29)[0] > 0, true);
    EXPECT_EQ(At(36, 29)[0], 0);
    EXPECT_NEAR(CoveredArea(), M_PI * 5 * 5, 2.5);  // the curve is drawn as a fine polygon
}

TEST_F(Drawing2DTest, EllipsesAndBrushColourChangesBetweenDraws)
{
    MakeSurfaceTarget();
    target->BeginDraw();
    brush->SetColor(D2D1::ColorF(0, 1, 0, 1));
    target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(16, 16), 4, 4), brush.Get());
    // The brush changes while the first shape may still be waiting for EndDraw. Each shape has to
    // keep the colour the brush had at its own draw call, or the disc at (16, 16) would turn red.
    brush->SetColor(D2D1::ColorF(1, 0, 0, 1));
    target->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(40, 40), 10, 10), brush.Get(), 1.0f, roundStyle.Get());
    ASSERT_EQ(target->EndDraw(), S_OK);
    EXPECT_EQ(At(16, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(40, 40), (Pixel{0, 0, 0, 255})) << "an outline leaves the inside alone";
    // The outline is 1 wide around x = 50, so it covers 49.5 to 50.5 and about half of column 49,
    // near 128.
    EXPECT_GT(At(49, 39)[0], 100) << "the outline lies on the radius";
}

// R, G, B, A pixels are painted as B, G, R, A words with red and blue exchanged, and many
// shapes in bands of rows on several threads; the bytes must be those of one Qt painter
// painting the R, G, B, A image itself.
TEST_F(Drawing2DTest, ManyShapesGetTheBytesOfOneQtPainterOnRgbaPixels)
{
    MakeSurfaceTarget();
    // The format matches the target's channel order and premultiplied alpha, which is what makes a
    // comparison of raw bytes meaningful.
    QImage reference(static_cast<int>(Size), static_cast<int>(Size), QImage::Format_RGBA8888_Premultiplied);
    reference.fill(QColor(0, 0, 0));
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fixed seed repeats the same shapes on each run, so a difference can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    target->BeginDraw();
    for (int i = 0; i < 60; ++i) {
        // C++ leaves the order in which these arguments are evaluated open, so another compiler
        // may get other shapes. Both painters use the stored values, so the comparison holds
        // either way.
        const D2D1_COLOR_F colour = D2D1::ColorF(unit(random), unit(random), unit(random), unit(random));
        const QColor qtColour = QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a);
        const D2D1_POINT_2F from = D2D1::Point2F(unit(random) * Size, unit(random) * Size);
        const D2D1_POINT_2F to = D2D1::Point2F(unit(random) * Size, unit(random) * Size);
        // Widths run from 1 to 13 and the points lie anywhere in the 64 by 64 area, so many
        // strokes cross its border and clipping is compared as well.
        const float width = 1.0f + unit(random) * 12.0f;
        // Pen and miter limit repeat the settings of roundStyle from SetUp; if one side changes,
        // the other has to follow.
        QPen pen(qtColour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10.0);
        brush->SetColor(colour);
        // The 60 shapes come to 30 lines, 15 ellipse outlines and 15 dots. They are translucent
        // and overlap, so painting them in another order would change the bytes.
        switch (i % 4) {
        case 0:
        case 1:
            target->DrawLine(from, to, brush.Get(), width, roundStyle.Get());
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
            break;
        case 2:
            target->DrawEllipse(D2D1::Ellipse(from, to.x / 3, to.y / 3), brush.Get(), width, roundStyle.Get());
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(from.x, from.y), to.x / 3, to.y / 3);
            break;
        default:
            // The reference for a zero-length line is a filled ellipse without a pen, so the
            // target must produce the same bytes as that ellipse and not those of a stroked path.
            target->DrawLine(from, from, brush.Get(), width, roundStyle.Get());  // a round dot
            painter.setPen(Qt::NoPen);
            painter.setBrush(qtColour);
            painter.drawEllipse(QPointF(from.x, from.y), width / 2, width / 2);
            break;
        }
    }
    ASSERT_EQ(target->EndDraw(), S_OK);
    // The painter has to finish with the image before its bytes are read.
    painter.end();
    // Differing pixels are counted, so a failure reports one number instead of up to 4096
    // messages.
    int differing = 0;
    for (int y = 0; y < int(Size); ++y)
        for (int x = 0; x < int(Size); ++x)
            differing += std::memcmp(At(x, y).data(), reference.constScanLine(y) + x * 4, 4) != 0;
    EXPECT_EQ(differing, 0);
}

// A compatible target of w x h pixels whose pixel (x, y) has red 40 x, green 40 y.
gpu::ComPtr<ID2D1Bitmap> GradientBitmap(ID2D1RenderTarget* parent, UINT w, UINT h)
{
    gpu::ComPtr<ID2D1BitmapRenderTarget> source;
    EXPECT_EQ(parent->CreateCompatibleRenderTarget(D2D1::SizeF(float(w), float(h)), D2D1::SizeU(w, h), &source), S_OK);
    gpu::ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(source->GetBitmap(&bitmap), S_OK);
    // The pixels are set directly in the bitmap's image and not drawn, so the values are exact and
    // independent of the drawing code under test.
    QImage& image = static_cast<gpu::Bitmap2D*>(bitmap.Get())->ImageToWrite();
    // Sizes up to 7 fit: the last index is then 6 and 40 * 6 = 240, while 40 * 7 = 280 would be no
    // valid channel value.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            image.setPixelColor(int(x), int(y), QColor(int(40 * x), int(40 * y), 0));
    // The target made here goes away on return; the bitmap stays usable without it.
    return bitmap;
}

// Rectangles are given as left, top, right, bottom, and the top may be larger than the bottom to
// turn that side upside down.
struct BitmapCase {
    std::string name;
    D2D1_RECT_F destination;
    D2D1_RECT_F source;
    bool mirroredVertically;
};

// Lets the test framework print the case's name in failures in place of its raw bytes.
void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }

class DrawBitmapTest : public Drawing2DTest, public testing::WithParamInterface<BitmapCase> {};

TEST_P(DrawBitmapTest, MapsSourceCornersOntoDestinationCorners)
{
    MakeSurfaceTarget();
    const gpu::ComPtr<ID2D1Bitmap> bitmap = GradientBitmap(target.Get(), 4, 4);
    const BitmapCase& c = GetParam();
    // The second mode draws over the first without a clear. That is sound because the bitmap is
    // opaque, is drawn at full opacity and covers the whole 32 by 32 area.
    for (const auto mode : {D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR}) {
        target->BeginDraw();
        target->DrawBitmap(bitmap.Get(), c.destination, 1.0f, mode, c.source);
        ASSERT_EQ(target->EndDraw(), S_OK);
        // Destination 0..32 square, 8 pixels per bitmap pixel; linear sampling at a pixel
        // centre mixes in 1/16 of the neighbour.
        const int tolerance = mode == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR ? 3 : 0;
        // Each sample lies at 4.5 / 8 = 0.5625 of its bitmap pixel, 1/16 past the middle. Linear
        // mode therefore adds up to 40 / 16 = 2.5 of the step to the neighbour, within the
        // tolerance of 3; nearest mode must hit the value exactly.
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 4; ++bx) {
                // In a mirrored case bitmap row 0 shows up in the lowest block, at y = 3 * 8 + 4 =
                // 28.
                const int shownY = c.mirroredVertically ? 3 - by : by;
                const Pixel p = At(bx * 8 + 4, shownY * 8 + 4);
                EXPECT_NEAR(p[0], 40 * bx, tolerance) << bx << "," << by << " mode " << mode;
                EXPECT_NEAR(p[1], 40 * by, tolerance) << bx << "," << by << " mode " << mode;
                EXPECT_EQ(p[3], 255);
            }
        }
    }
}

// Turning both rectangles cancels out: destination 32 meets source 4 and destination 0 meets
// source 0, as in the first case. Turning only one of them makes destination 0 meet source 4,
// which mirrors the picture.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, DrawBitmapTest,
    testing::Values(BitmapCase{"BothTopFirst", {0, 0, 32, 32}, {0, 0, 4, 4}, false},
                    BitmapCase{"BothBottomRowFirst", {0, 32, 32, 0}, {0, 4, 4, 0}, false},
                    BitmapCase{"OnlySourceBottomFirst", {0, 0, 32, 32}, {0, 4, 4, 0}, true},
                    BitmapCase{"OnlyDestinationBottomFirst", {0, 32, 32, 0}, {0, 0, 4, 4}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Drawing2DTest, BitmapOpacityBlendsOverWhatIsThere)
{
    MakeSurfaceTarget();
    gpu::ComPtr<ID2D1BitmapRenderTarget> overlay;
    ASSERT_EQ(target->CreateCompatibleRenderTarget(D2D1::SizeF(8, 8), D2D1::SizeU(8, 8), &overlay), S_OK);
    overlay->BeginDraw();
    overlay->Clear(D2D1::ColorF(1, 0, 0, 1));
    ASSERT_EQ(overlay->EndDraw(), S_OK);
    gpu::ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(overlay->GetBitmap(&bitmap), S_OK);
    target->BeginDraw();
    // The right edge at 16.5 leaves column 16 half covered. The null source rectangle takes the
    // whole 8 by 8 bitmap, stretched to fit.
    target->DrawBitmap(bitmap.Get(), D2D1::RectF(0, 0, 16.5f, 16), 0.35f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                       nullptr);
    ASSERT_EQ(target->EndDraw(), S_OK);
    // Red becomes 0.35 * 255 = 89 over black. Alpha stays full, since 0.35 + 0.65 * 1 = 1.
    EXPECT_NEAR(At(8, 8)[0], 0.35 * 255, 1);
    EXPECT_EQ(At(8, 8)[3], 255);
    EXPECT_NEAR(At(16, 8)[0], 0.35 * 0.5 * 255, 1) << "the half-covered edge column";
    EXPECT_EQ(At(17, 8)[0], 0);
}

TEST_F(Drawing2DTest, CompatibleBitmapKeepsItsPixelsAndTakesWholeCopies)
{
    MakeSurfaceTarget();
    gpu::ComPtr<ID2D1BitmapRenderTarget> first;
    ASSERT_EQ(target->CreateCompatibleRenderTarget(D2D1::SizeF(6, 5), D2D1::SizeU(6, 5), &first), S_OK);
    first->BeginDraw();
    first->Clear(D2D1::ColorF(0, 1, 0, 1));
    ASSERT_EQ(first->EndDraw(), S_OK);
    gpu::ComPtr<ID2D1Bitmap> kept;
    ASSERT_EQ(first->GetBitmap(&kept), S_OK);
    first.Reset();  // the bitmap outlives its target

    gpu::ComPtr<ID2D1BitmapRenderTarget> second;
    ASSERT_EQ(target->CreateCompatibleRenderTarget(D2D1::SizeF(6, 5), D2D1::SizeU(6, 5), &second), S_OK);
    gpu::ComPtr<ID2D1Bitmap> fresh;
    ASSERT_EQ(second->GetBitmap(&fresh), S_OK);
    // A null point and a null rectangle ask for the whole bitmap, placed at the top left corner.
    ASSERT_EQ(fresh->CopyFromBitmap(nullptr, kept.Get(), nullptr), S_OK);
    EXPECT_EQ(fresh->GetPixelSize().width, 6u);
    // This is a reference to the bitmap's own image and not a copy, so the later drawing through
    // the second target shows up in it.
    const QImage& copied = static_cast<gpu::Bitmap2D*>(fresh.Get())->Image();
    // Pixel (5, 4) is the last of the 6 by 5, so a copy that stopped short would miss it.
    EXPECT_EQ(copied.pixelColor(5, 4), QColor(0, 255, 0));
    EXPECT_EQ(fresh->GetPixelFormat().format, DXGI_FORMAT_R8G8B8A8_UNORM) << "the parent's format is inherited";
    // The second target draws on the same pixels that the bitmap from GetBitmap shows, so the
    // copied green is replaced there while the kept bitmap stays green.
    second->BeginDraw();
    second->Clear(D2D1::ColorF(1, 0, 0, 1));
    ASSERT_EQ(second->EndDraw(), S_OK);
    EXPECT_EQ(copied.pixelColor(5, 4), QColor(255, 0, 0));
    EXPECT_EQ(static_cast<gpu::Bitmap2D*>(kept.Get())->Image().pixelColor(5, 4), QColor(0, 255, 0))
        << "the copy shares the pixels only until one of them is drawn on";
}

TEST_F(Drawing2DTest, ImageSizedCompatibleBitmapStartsTransparentWhereAPaintedOneWas)
{
    MakeSurfaceTarget();
    constexpr UINT32 Width = 1100;  // over 4 MiB of pixels: memory of its own, kept for reuse
    constexpr UINT32 Height = 1000;
    // The first round paints 1100 * 1000 * 4 = 4,400,000 bytes and releases them at the end of the
    // loop body. The second round may be given the same memory and must not see the old red.
    for (int round = 0; round < 2; ++round) {
        gpu::ComPtr<ID2D1BitmapRenderTarget> overlay;
        ASSERT_EQ(target->CreateCompatibleRenderTarget(D2D1::SizeF(Width, Height), D2D1::SizeU(Width, Height),
                                                       &overlay), S_OK);
        gpu::ComPtr<ID2D1Bitmap> bitmap;
        ASSERT_EQ(overlay->GetBitmap(&bitmap), S_OK);
        const QImage& pixels = static_cast<gpu::Bitmap2D*>(bitmap.Get())->Image();
        // Looked at before the first BeginDraw, so the zeros have to come from the creation itself
        // and not from a clear. Zero in all four channels is transparent.
        EXPECT_TRUE(std::all_of(pixels.constBits(), pixels.constBits() + pixels.sizeInBytes(),
                                [](uchar byte) { return byte == 0; })) << "round " << round;
        overlay->BeginDraw();
        overlay->Clear(D2D1::ColorF(1, 0, 0, 1));
        ASSERT_EQ(overlay->EndDraw(), S_OK);
    }
}

TEST_F(Drawing2DTest, ImagingBitmapTargetDrawsBlueFirstBytesInPlace)
{
    // The inner block releases every imaging pointer before CoUninitialize runs; without it they
    // would be released only at the end of the test, after the library was closed.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        gpu::ComPtr<IWICImagingFactory> imaging;
        ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<LPVOID*>(&imaging)),
                  S_OK);
        gpu::ComPtr<IWICBitmap> bitmap;
        ASSERT_EQ(imaging->CreateBitmap(20, 10, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, &bitmap), S_OK);
        // Zero dpi asks for the default, under which the coordinates below are still pixels.
        const auto properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 0, 0);
        gpu::ComPtr<ID2D1RenderTarget> wicTarget;
        ASSERT_EQ(factory->CreateWicBitmapRenderTarget(bitmap.Get(), properties, &wicTarget), S_OK);
        gpu::ComPtr<ID2D1SolidColorBrush> white;
        ASSERT_EQ(wicTarget->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &white), S_OK);
        wicTarget->BeginDraw();
        wicTarget->Clear(D2D1::ColorF(1, 0, 0, 1));
        // A zero-length line again, giving a disc of radius 2 around (15, 5).
        wicTarget->DrawLine(D2D1::Point2F(15, 5), D2D1::Point2F(15, 5), white.Get(), 4.0f, roundStyle.Get());
        ASSERT_EQ(wicTarget->EndDraw(), S_OK);

        gpu::ComPtr<IWICBitmapLock> lock;
        ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, &lock), S_OK) << "the target let go of its lock";
        UINT stride = 0, size = 0;
        BYTE* data = nullptr;
        ASSERT_EQ(lock->GetStride(&stride), S_OK);
        ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
        // Pixel (0, 0) is red, which reads as 0, 0, 255, 255 when blue comes first. Red-first
        // bytes would have the 255 in front.
        EXPECT_EQ((Pixel{data[0], data[1], data[2], data[3]}), (Pixel{0, 0, 255, 255}));
        // Row 4, column 14 touches the disc's centre from the upper left and lies wholly inside
        // it, so it is pure white.
        const BYTE* disc = data + 4 * stride + 14 * 4;
        EXPECT_EQ((Pixel{disc[0], disc[1], disc[2], disc[3]}), (Pixel{255, 255, 255, 255}));
    }
    CoUninitialize();
}

TEST_F(Drawing2DTest, ReportsStateErrorsInjectedFailuresAndTheDesktopDpi)
{
    MakeSurfaceTarget();
    // MakeSurfaceTarget has closed its own drawing, so this EndDraw has no BeginDraw to match.
    EXPECT_EQ(target->EndDraw(), D2DERR_WRONG_STATE);
    gpu::InjectFault("ID2D1RenderTarget::CreateCompatibleRenderTarget", E_OUTOFMEMORY);
    gpu::ComPtr<ID2D1BitmapRenderTarget> compatible;
    EXPECT_EQ(target->CreateCompatibleRenderTarget(D2D1::SizeF(4, 4), D2D1::SizeU(4, 4), &compatible), E_OUTOFMEMORY);
    EXPECT_FALSE(compatible);
    // The fault is set before BeginDraw but named for EndDraw, so the drawing opens normally and
    // the loss of the target is reported only at its end.
    gpu::InjectFault("ID2D1RenderTarget::EndDraw", D2DERR_RECREATE_TARGET);
    target->BeginDraw();
    EXPECT_EQ(target->EndDraw(), D2DERR_RECREATE_TARGET);
    // Starting from zero shows that GetDesktopDpi wrote both values.
    FLOAT dpiX = 0, dpiY = 0;
    factory->GetDesktopDpi(&dpiX, &dpiY);
    EXPECT_EQ(dpiX, 96.0f);
    EXPECT_EQ(dpiY, 96.0f);
}

} // namespace
