/*
 * Checks the pictures that the application installs into its resources. The strips are tested by
 * parameter: one shared set of resources is filled before the first case, and each case compares a
 * strip's size with its cell count and then looks for a picture in each cell. The help prompt
 * bitmap has a test of its own, since its ground is white instead of transparent.
 */
#include "platform/framework/Resources.h"
#include "res/AppResources.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

struct StripCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes.
    friend void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }
    UINT id;
    int count;
    int side;
};

class ImageStripTest : public testing::TestWithParam<StripCase> {
protected:
    static void SetUpTestSuite() { resources::InstallAppResources(resources); }
    static fw::Resources resources;
};

fw::Resources ImageStripTest::resources;

bool HasOpaquePixel(const QImage& image, const QRect& cell)
{
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // One fully opaque pixel is enough. Half-transparent ones do not count.
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
        }
    }
    return false;
}

// Strips are 32-bit with alpha, pictures side by side; each cell holds a picture.
TEST_P(ImageStripTest, HoldsOnePicturePerCellOnATransparentGround)
{
    const StripCase& expected = GetParam();
    const QImage strip = resources.images[expected.id];
    // Ten cells of 16 pixels, for instance, need 160 by 16. This has to hold before pixels are
    // read, as the cells are computed from the same numbers.
    ASSERT_EQ(strip.size(), QSize(expected.count * expected.side, expected.side));
    EXPECT_TRUE(strip.hasAlphaChannel());
    EXPECT_EQ(qAlpha(strip.pixel(0, 0)), 0);
    for (int i = 0; i < expected.count; ++i)
        EXPECT_TRUE(HasOpaquePixel(strip, QRect(i * expected.side, 0, expected.side, expected.side))) << i;
}

INSTANTIATE_TEST_SUITE_P(Strips, ImageStripTest,
    testing::Values(StripCase{"HomeSmall", IDB_HOME_SMALL, 10, 16}, StripCase{"HomeLarge", IDB_HOME_LARGE, 8, 32},
        StripCase{"ApplicationButton", IDB_MAIN, 1, 24}, StripCase{"TabButtons", IDB_TAB_BUTTONS, 7, 16},
        StripCase{"FileLarge", IDB_FILE_LARGE, 9, 32}, StripCase{"FileSmall", IDB_FILE_SMALL, 11, 16},
        StripCase{"FrameIcon", IDR_MAINFRAME, 1, 128}, StripCase{"SmallIcon", IDI_FOTOWELD_SMALL, 1, 24}),
    [](const testing::TestParamInfo<StripCase>& info) { return info.param.name; });

// The help prompt bar makes white transparent, so the bitmap's ground is white.
TEST(HelpPromptBitmapTest, IsTwentyPixelsSquareOnWhite)
{
    fw::Resources resources;
    resources::InstallAppResources(resources);
    const QImage bitmap = resources.images[IDB_HELP_PROMPT];
    ASSERT_EQ(bitmap.size(), QSize(20, 20));
    // QColor built from a pixel value ignores alpha, so only the colour is compared.
    EXPECT_EQ(QColor(bitmap.pixel(0, 0)), QColor(Qt::white));
    EXPECT_NE(QColor(bitmap.pixel(10, 8)), QColor(Qt::white));
}

} // namespace
