#pragma once
// Scenes with depth and an exact truth: textured rectangles in space, photographed by two
// pinhole cameras, so every pixel of the primary knows where its scene point lies in the
// secondary and whether the secondary sees it.

#include <opencv2/core.hpp>

#include <vector>

namespace depth_scene {

// A textured rectangle: corner + u × across + v × down for u, v in [0, 1].
struct Plane {
    cv::Vec3d corner;
    cv::Vec3d across;
    cv::Vec3d down;
    cv::Mat texture; // 8-bit B, G, R
    bool primaryOnly = false; // an object that moved away before the secondary was taken
};

// World to camera: camera = rotation × world + translation; x right, y down, z ahead.
struct Camera {
    cv::Matx33d rotation = cv::Matx33d::eye();
    cv::Vec3d translation{0.0, 0.0, 0.0};
};

struct Scene {
    std::vector<Plane> planes;
    cv::Size size;
    double focal = 0.0; // pixels; the principal point is the image's centre
    Camera secondaryCamera; // the primary camera is the world's frame
};

struct Shot {
    cv::Mat image; // 8-bit B, G, R, 2 x 2 samples a pixel
    cv::Mat depth; // 64-bit float camera z of the nearest plane at each pixel's centre, 0 for none
    cv::Mat points; // 64-bit float, 3 channels: that plane's world point
    cv::Mat planes; // 8-bit: 1 + that plane's index, 0 for none
};

// What `camera` photographs; planes marked primaryOnly only when `withPrimaryOnly`.
Shot Photograph(const Scene& scene, const Camera& camera, bool withPrimaryOnly);

// The secondary pixel of a world point.
cv::Point2d Project(const Scene& scene, const Camera& camera, const cv::Vec3d& world);

struct Truth {
    cv::Mat primary; // with the primary-only objects
    cv::Mat clean; // the primary's view without them: what the peephole should show
    cv::Mat secondary;
    cv::Mat secondaryPixels; // 32-bit float, 2 channels: where each clean primary pixel's point lies
    cv::Mat seen; // 8-bit: 255 where the secondary sees that point
    cv::Mat planes; // 8-bit: 1 + the index of the plane each clean primary pixel shows, 0 for none
};

// Both shots, with grain of the given spread (levels) and the secondary's exposure scaled.
Truth Shoot(const Scene& scene, double grain, double secondaryGain);

// Primary and secondary points of seen pixels on a regular grid, as a user's pairs spread over
// near and far: as many on each plane, so that no plane holds most of them.
void GridPairs(const Truth& truth, int step, std::vector<cv::Point2f>& primary, std::vector<cv::Point2f>& secondary);

// A rotation by small angles (degrees) about the y axis (pan) and the x axis (tilt).
cv::Matx33d PanTilt(double panDegrees, double tiltDegrees);

} // namespace depth_scene
