#pragma once
// A box blur with the pixels of one cv::blur (default border), spread over two threads. The
// image is cut into an upper and a lower band of rows of the same source and target; without
// BORDER_ISOLATED OpenCV reads the rows beyond a band from the image itself, so the bands meet
// without a seam. The upper band starts on a thread of its own at construction; the lower one
// runs on the caller's thread in Finish, so the caller may do work that touches neither image
// in between.

#include <opencv2/core/mat.hpp>

#include <exception>
#include <thread>

class CParallelBoxBlur {
public:
    // Blurs `source` (not empty) into `target` with a box of `box` x `box` pixels. `target`
    // keeps its buffer when it already has the source's size and type, and must not share it
    // with `source`. `upperShare` (0 to 1) is the part of the rows the other thread takes: more
    // than half when the caller has other work to do first.
    CParallelBoxBlur(const cv::Mat& source, cv::Mat& target, int box, double upperShare = 0.5);
    // Waits for the upper band; without Finish the lower band is left as it was.
    ~CParallelBoxBlur();
    CParallelBoxBlur(const CParallelBoxBlur&) = delete;
    CParallelBoxBlur& operator=(const CParallelBoxBlur&) = delete;

    // Blurs the lower band and waits for the upper one; after it `target` holds the blur. An
    // exception of either band comes out here.
    void Finish();

    // The whole blur at once, on two threads.
    static void Blur(const cv::Mat& source, cv::Mat& target, int box);

private:
    cv::Mat lowerSource;
    cv::Mat lowerTarget;
    cv::Size boxSize;
    std::thread upperBand;
    std::exception_ptr upperFailure;
};
