#pragma once
// Serves the pixels of OpenCV's image-sized images (decoded photos, the merge's images, masks
// and blurs) from the pixel memory of the platform layer, so that they share its huge pages
// and its kept buffers with the textures and bitmaps; smaller ones go to OpenCV's own
// allocator. Installed as OpenCV's default by KeepImageMemoryForReuse.
//
// The pixels of such an image are a shared pixel buffer: a bitmap made with the same bytes
// shares them instead of keeping a copy (ListImageForSharing).

#include <opencv2/core/mat.hpp>

class CPixelMatAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usageFlags) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const override;
    void deallocate(cv::UMatData* data) const override;
};

// For an image whose pixels are written and will not be written again: a bitmap written
// with the same bytes next shares its buffer (the image-sized photos, held by the application
// and shown by the controls). Images of other allocators are left alone.
void ListImageForSharing(const cv::Mat& image);
