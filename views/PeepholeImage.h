#pragma once
// A peephole given as an image (Load peephole…, `--export --mask`): white shows the
// secondary, black the primary, grey mixes. Any image type the photos open from; its colours
// are turned to grey.

#include <QString>

#include <opencv2/core/mat.hpp>

struct PeepholeImageRead {
    cv::Mat mask;    // 8-bit, 1 channel, of the primary's size; empty on failure
    QString failure; // one sentence without a full stop, for the user; empty on success
};

// Reads the image at `path` (as the user named it) for a primary of `primarySize`.
PeepholeImageRead ReadPeepholeImage(const QString& path, cv::Size primarySize);
