// OpenCV images on pixel memory: every shape gets OpenCV's own steps and sizes and holds its
// pixels, and after the start-up policy image-sized images come from pixel memory while
// small ones stay with OpenCV's allocator.

#include "graphics/ImageMemory.h"
#include "graphics/PixelMatAllocator.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ShapeCase {
    const char* name;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
    // Outermost dimension first, as OpenCV takes them: {1200, 1700} is 1200 rows of 1700 pixels.
    std::vector<int> sizes;
    int type;
};

class PixelMatAllocatorTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PixelMatAllocatorTest, ImageHasOpenCVsLayoutAndKeepsItsPixels)
{
    const ShapeCase& shape = GetParam();
    // Declared before the image so that it is destroyed after it; the image needs its allocator to
    // free its memory.
    CPixelMatAllocator allocator;
    cv::Mat pixelImage;
    pixelImage.allocator = &allocator;
    pixelImage.create(int(shape.sizes.size()), shape.sizes.data(), shape.type);
    cv::Mat heapImage(int(shape.sizes.size()), shape.sizes.data(), shape.type);

    // Stops here on a mismatch, since the loop below indexes both step arrays by this count.
    ASSERT_EQ(pixelImage.dims, heapImage.dims);
    for (int i = 0; i < heapImage.dims; ++i)
        EXPECT_EQ(pixelImage.step[i], heapImage.step[i]) << "dimension " << i;
    EXPECT_TRUE(pixelImage.isContinuous());
    cv::randu(heapImage, cv::Scalar::all(0), cv::Scalar::all(255));
    // Size and type already match, so copyTo keeps the destination's memory and the pixels really
    // land in the tested allocation.
    heapImage.copyTo(pixelImage);
    EXPECT_EQ(cv::norm(pixelImage, heapImage, cv::NORM_INF), 0.0);
}

// The three-dimensional shape has 8-byte elements, giving steps of 280, 56 and 8 bytes.
INSTANTIATE_TEST_SUITE_P(Shapes, PixelMatAllocatorTest,
                         ::testing::Values(ShapeCase{"PhotoRows", {1200, 1700}, CV_8UC3},
                                           ShapeCase{"LargerThanTheHeapServes", {1000, 1800}, CV_8UC4},
                                           ShapeCase{"OneElement", {1, 1}, CV_64FC1},
                                           ShapeCase{"ThreeDimensions", {3, 5, 7}, CV_32FC2}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(PixelMatAllocator, StartUpPolicyServesImageSizedImagesFromPixelMemory)
{
    // Must come before the images are made, because a Mat gets its allocator when it allocates.
    KeepImageMemoryForReuse();
    const cv::Mat photo(1200, 1200, CV_8UC3);
    const cv::Mat tileBuffer(64, 64, CV_16SC2);
    // 1200 x 1200 x 3 is 4,320,000 bytes, against 16,384 for the tile buffer. The cast yields null
    // for an allocator of another class.
    EXPECT_NE(dynamic_cast<const CPixelMatAllocator*>(photo.u->currAllocator), nullptr);
    EXPECT_EQ(tileBuffer.u->currAllocator, cv::Mat::getStdAllocator());
}

} // namespace
