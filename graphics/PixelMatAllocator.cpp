#include "graphics/PixelMatAllocator.h"

#include "platform/gpu/PixelMemory.h"

#include <opencv2/core.hpp>

cv::UMatData* CPixelMatAllocator::allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                                           cv::AccessFlag, cv::UMatUsageFlags) const
{
    // Steps run from the last dimension outwards; a caller's own buffer may give its own steps.
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data && step[i] != cv::Mat::AUTO_STEP) {
                CV_Assert(total <= step[i]);
                total = step[i];
            } else {
                step[i] = total;
            }
        }
        total *= size_t(sizes[i]);
    }
    uchar* pixels = static_cast<uchar*>(data);
    if (!pixels) {
        pixels = static_cast<uchar*>(gpu::AllocatePixels(total));
        if (!pixels)
            CV_Error(cv::Error::StsNoMem, "out of memory for an image");
    }
    auto* made = new cv::UMatData(this);
    made->data = made->origdata = pixels;
    made->size = total;
    if (data)
        made->flags |= cv::UMatData::USER_ALLOCATED;
    return made;
}

bool CPixelMatAllocator::allocate(cv::UMatData* data, cv::AccessFlag, cv::UMatUsageFlags) const
{
    return data != nullptr;
}

void CPixelMatAllocator::deallocate(cv::UMatData* data) const
{
    if (!data)
        return;
    CV_Assert(data->urefcount == 0 && data->refcount == 0);
    if (!(data->flags & cv::UMatData::USER_ALLOCATED))
        gpu::FreePixels(data->origdata);
    delete data;
}
