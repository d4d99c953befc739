#include "graphics/PixelMatAllocator.h"

#include "platform/gpu/memory/SharedPixels.h"

#include <opencv2/core.hpp>

#include <new>

cv::UMatData* CPixelMatAllocator::allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                                           cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const
{
    size_t total = CV_ELEM_SIZE(type);
    for (int i = 0; i < dims; ++i)
        total *= size_t(sizes[i]);
    // Smaller images and a caller's own buffer stay with OpenCV's allocator: an operation makes
    // many small ones (a warp's tile buffers), which the heap serves faster.
    if (data || total < gpu::MappedPixelBytes)
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usageFlags);

    auto* pixels = new (std::nothrow) gpu::SharedPixels(gpu::SharedPixels::AllocateFixed(total));
    if (!pixels || !*pixels) {
        delete pixels;
        CV_Error(cv::Error::StsNoMem, "out of memory for an image");
    }
    // Packed: step[i] is the bytes of one index step along dimension i.
    if (step) {
        size_t stepBytes = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            step[i] = stepBytes;
            stepBytes *= size_t(sizes[i]);
        }
    }
    auto* made = new cv::UMatData(this);
    made->data = made->origdata = pixels->FixedBytes();
    made->size = total;
    made->userdata = pixels;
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
    // The buffer lives on while a bitmap or texture still shares it.
    delete static_cast<gpu::SharedPixels*>(data->userdata);
    delete data;
}

void ListImageForSharing(const cv::Mat& image)
{
    if (!image.u || !dynamic_cast<const CPixelMatAllocator*>(image.u->currAllocator))
        return;
    if (const auto* pixels = static_cast<const gpu::SharedPixels*>(image.u->userdata))
        pixels->ListWritten();
}
