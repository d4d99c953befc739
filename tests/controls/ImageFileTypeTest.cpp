/*
 * Runs ImageFileTypeFromName over a table of paths and compares each result with the type written
 * beside the path. Every row becomes a test of its own, so a new rule needs just a new row. The
 * rows pin down letter case, dots in folder names, several dots in a name and the names that yield
 * None.
 */
#include "controls/ImageFileType.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace imageview {
namespace {

struct NameCase {
    std::string name;
    std::string path;
    ImageFileType type;
};

// gtest finds this by argument-dependent lookup, so a failure shows the case name and not the raw
// bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageFileTypeTest : public testing::TestWithParam<NameCase> {};

TEST_P(ImageFileTypeTest, TypeFromTheFileNamesExtension)
{
    EXPECT_EQ(ImageFileTypeFromName(GetParam().path), GetParam().type);
}

// Row names become part of the test names and must be unique and alphanumeric. Text after the last
// dot decides: "result.tif.png" gives Png, while "result.png." has nothing there and gives None.
INSTANTIATE_TEST_SUITE_P(
    Names, ImageFileTypeTest,
    testing::Values(NameCase{"Png", "/home/me/result.png", ImageFileType::Png},
                    NameCase{"UpperCase", "/home/me/Result.PNG", ImageFileType::Png},
                    NameCase{"Bmp", "result.bmp", ImageFileType::Bmp},
                    NameCase{"Tif", "result.tif", ImageFileType::Tiff},
                    NameCase{"Tiff", "result.TIFF", ImageFileType::Tiff},
                    NameCase{"Jpg", "result.jpg", ImageFileType::Jpeg},
                    NameCase{"Jpeg", "result.JPeG", ImageFileType::Jpeg},
                    NameCase{"OpenRaster", "layers.ora", ImageFileType::OpenRaster},
                    NameCase{"FolderDoesNotDecide", "/pics.bmp/result.jpg", ImageFileType::Jpeg},
                    NameCase{"LastDotDecides", "result.tif.png", ImageFileType::Png},
                    NameCase{"NoExtensionInFolderWithOne", "/pics.png/result", ImageFileType::None},
                    NameCase{"NoExtension", "result", ImageFileType::None},
                    NameCase{"UnknownExtension", "result.gif", ImageFileType::None},
                    NameCase{"ExtensionOnlyInside", "result.pngx", ImageFileType::None},
                    NameCase{"TrailingDot", "result.png.", ImageFileType::None},
                    NameCase{"Empty", "", ImageFileType::None},
                    NameCase{"DotFileName", "/tmp/.png", ImageFileType::Png}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace imageview
