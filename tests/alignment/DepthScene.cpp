/*
 * Ray-traces textured rectangles through a pinhole camera and derives from the result where
 * primary pixels reappear in the secondary. Photograph renders one view together with its
 * geometry. Shoot takes three views, then projects the clean view's world points into the
 * secondary and compares depths to decide visibility. GridPairs reads only the finished Truth.
 * Photograph's rays and Project must share one pixel convention, whole coordinates at pixel
 * centres and the principal point at (size - 1) / 2, or the truth drifts from the images.
 */
#include "tests/alignment/DepthScene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace depth_scene {

namespace {

// Starts as a miss: infinite depth lets the first plane in front win, and a null plane tells the
// caller nothing was hit. The pointer refers into the scene's own vector, so a Hit must not
// outlive the scene or a change to its planes.
struct Hit {
    double depth = std::numeric_limits<double>::infinity();
    cv::Vec3d point;
    const Plane* plane = nullptr;
    cv::Point2d texel;
};

// The nearest plane along the ray from `centre` in `direction` (whose camera z is 1 a unit).
// The planes are rectangles: `across` and `down` are at right angles.
Hit Trace(const Scene& scene, bool withPrimaryOnly, const cv::Vec3d& centre, const cv::Vec3d& direction)
{
    Hit nearest;
    for (const Plane& plane : scene.planes) {
        if (plane.primaryOnly && !withPrimaryOnly)
            continue;
        // Left unnormalised, since its length cancels in the division that gives the depth.
        const cv::Vec3d normal = plane.across.cross(plane.down);
        const double along = normal.dot(direction);
        if (along == 0.0)
            continue;
        // With a direction of camera z 1, the ray parameter is itself the camera depth, so no
        // conversion is needed.
        const double depth = normal.dot(plane.corner - centre) / along;
        // Drops planes behind the camera; on equal depths the plane earlier in the list stays.
        if (depth <= 0.0 || depth >= nearest.depth)
            continue;
        const cv::Vec3d point = centre + depth * direction;
        // Position along the edge as a fraction: with corner x -8 and across (16, 0, 0), a point
        // at x 0 gives 8 × 16 / 256 = 0.5. Projecting on each edge separately works only because
        // the edges are at right angles.
        const double u = (point - plane.corner).dot(plane.across) / plane.across.dot(plane.across);
        const double v = (point - plane.corner).dot(plane.down) / plane.down.dot(plane.down);
        if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0)
            continue;
        nearest = {depth, point, &plane, {u * (plane.texture.cols - 1), v * (plane.texture.rows - 1)}};
    }
    return nearest;
}

// Bilinear mix of four texels; the texture must be at least 2 x 2.
cv::Vec3b Texel(const cv::Mat& texture, cv::Point2d at)
{
    // Keeps left + 1 inside the texture: at the far edge, x = cols - 1, left becomes cols - 2 and
    // wx becomes 1, which picks the last column exactly.
    const int left = std::min(int(at.x), texture.cols - 2);
    const int top = std::min(int(at.y), texture.rows - 2);
    const double wx = at.x - left;
    const double wy = at.y - top;
    cv::Vec3d sum;
    for (int c = 0; c < 3; ++c) {
        sum[c] = (1 - wy) * ((1 - wx) * texture.at<cv::Vec3b>(top, left)[c] + wx * texture.at<cv::Vec3b>(top, left + 1)[c])
            + wy * ((1 - wx) * texture.at<cv::Vec3b>(top + 1, left)[c] + wx * texture.at<cv::Vec3b>(top + 1, left + 1)[c]);
    }
    return cv::Vec3b(cv::saturate_cast<uchar>(sum[0]), cv::saturate_cast<uchar>(sum[1]), cv::saturate_cast<uchar>(sum[2]));
}

constexpr int Samples = 2; // per pixel along each axis

} // namespace

Shot Photograph(const Scene& scene, const Camera& camera, bool withPrimaryOnly)
{
    // The transpose is the inverse only for a pure rotation, so the camera's matrix must not scale
    // or shear.
    const cv::Matx33d toWorld = camera.rotation.t();
    // The camera's place in the world: the point that rotation and translation map to zero.
    const cv::Vec3d centre = -(toWorld * camera.translation);
    const cv::Point2d principal((scene.size.width - 1) / 2.0, (scene.size.height - 1) / 2.0);
    cv::Mat fine(scene.size * Samples, CV_8UC3, cv::Scalar::all(0));
    Shot shot{cv::Mat(), cv::Mat(scene.size, CV_64FC1, cv::Scalar::all(0)),
              cv::Mat(scene.size, CV_64FC3, cv::Scalar::all(0)), cv::Mat(scene.size, CV_8UC1, cv::Scalar::all(0))};
    const auto ray = [&](double px, double py) {
        return toWorld * cv::Vec3d((px - principal.x) / scene.focal, (py - principal.y) / scene.focal, 1.0);
    };
    // The colour from Samples x Samples rays a pixel, the geometry from the ray through its centre.
    for (int y = 0; y < fine.rows; ++y) {
        for (int x = 0; x < fine.cols; ++x) {
            // Spreads the samples evenly about the pixel's centre: with 2 samples, fine columns 0
            // and 1 become x = -0.25 and 0.25 of pixel 0.
            const Hit hit = Trace(scene, withPrimaryOnly, centre, ray((x + 0.5) / Samples - 0.5, (y + 0.5) / Samples - 0.5));
            if (hit.plane)
                fine.at<cv::Vec3b>(y, x) = Texel(hit.plane->texture, hit.texel);
        }
    }
    for (int y = 0; y < scene.size.height; ++y) {
        for (int x = 0; x < scene.size.width; ++x) {
            const Hit hit = Trace(scene, withPrimaryOnly, centre, ray(x, y));
            if (hit.plane) {
                shot.depth.at<double>(y, x) = hit.depth;
                shot.points.at<cv::Vec3d>(y, x) = hit.point;
                // The pointer's offset in the vector is the plane's index; one is added to keep 0
                // for no plane, so 8 bits hold at most 255 planes.
                shot.planes.at<uchar>(y, x) = uchar(1 + (hit.plane - scene.planes.data()));
            }
        }
    }
    // Shrinking by a whole factor, area interpolation averages each pixel's block of samples.
    cv::resize(fine, shot.image, scene.size, 0.0, 0.0, cv::INTER_AREA);
    return shot;
}

cv::Point2d Project(const Scene& scene, const Camera& camera, const cv::Vec3d& world)
{
    // Undoes Photograph's ray: into camera coordinates, then division by z. The point must not
    // have camera z 0.
    const cv::Vec3d seen = camera.rotation * world + camera.translation;
    return {seen[0] / seen[2] * scene.focal + (scene.size.width - 1) / 2.0,
            seen[1] / seen[2] * scene.focal + (scene.size.height - 1) / 2.0};
}

namespace {

// The gain scales the image but not the noise, so the grain keeps its spread at any exposure. The
// sum stays in floating point until the end, where it is rounded and clamped to 0 to 255.
cv::Mat WithGrain(const cv::Mat& image, double spread, double gain, cv::RNG& rng)
{
    cv::Mat noise(image.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0.0), cv::Scalar::all(spread));
    cv::Mat exposed;
    image.convertTo(exposed, CV_32FC3, gain);
    cv::Mat grainy;
    cv::Mat(exposed + noise).convertTo(grainy, CV_8UC3);
    return grainy;
}

// Whether the secondary's nearest plane at `pixel` is the one at camera depth `depth`: at all
// four pixel centres around it, so that pixels on an occluding edge do not count as seen.
bool SeenAt(const cv::Mat& secondaryDepth, cv::Point2d pixel, double depth)
{
    const int left = int(std::floor(pixel.x));
    const int top = int(std::floor(pixel.y));
    // A pixel without all four neighbours in the image counts as unseen.
    if (left < 0 || top < 0 || left + 1 >= secondaryDepth.cols || top + 1 >= secondaryDepth.rows)
        return false;
    for (int y = top; y <= top + 1; ++y) {
        for (int x = left; x <= left + 1; ++x) {
            // One percent leaves room for slanted planes: at depth 10, a difference of 0.1 passes
            // while a panel at 6 fails. A depth of 0, no plane, fails too.
            if (std::abs(secondaryDepth.at<double>(y, x) - depth) > 0.01 * depth)
                return false;
        }
    }
    return true;
}

} // namespace

Truth Shoot(const Scene& scene, double grain, double secondaryGain)
{
    const Camera primaryCamera;
    const Shot primary = Photograph(scene, primaryCamera, true);
    const Shot clean = Photograph(scene, primaryCamera, false);
    const Shot secondary = Photograph(scene, scene.secondaryCamera, false);
    // The fixed seed makes runs repeatable. The three WithGrain calls below draw from it in turn,
    // so each photo has its own grain, and reordering them changes the pixels.
    cv::RNG rng(7);
    Truth truth{WithGrain(primary.image, grain, 1.0, rng), WithGrain(clean.image, grain, 1.0, rng),
                WithGrain(secondary.image, grain, secondaryGain, rng),
                cv::Mat(scene.size, CV_32FC2, cv::Scalar::all(0)), cv::Mat(scene.size, CV_8UC1, cv::Scalar::all(0)),
                clean.planes};
    for (int y = 0; y < scene.size.height; ++y) {
        for (int x = 0; x < scene.size.width; ++x) {
            // Where the clean view shows no plane, the position stays (0, 0) and seen stays 0.
            if (clean.depth.at<double>(y, x) <= 0.0)
                continue;
            const cv::Vec3d point = clean.points.at<cv::Vec3d>(y, x);
            const cv::Point2d there = Project(scene, scene.secondaryCamera, point);
            // The secondary's depth map holds z in its own camera, so the point's depth must be
            // taken there too, not in the primary.
            const cv::Vec3d inSecondary = scene.secondaryCamera.rotation * point + scene.secondaryCamera.translation;
            truth.secondaryPixels.at<cv::Vec2f>(y, x) = cv::Vec2f(float(there.x), float(there.y));
            // The position above is stored even for hidden points or ones outside the photo; only
            // this mask tells them apart.
            truth.seen.at<uchar>(y, x) = SeenAt(secondary.depth, there, inSecondary[2]) ? 255 : 0;
        }
    }
    return truth;
}

void GridPairs(const Truth& truth, int step, std::vector<cv::Point2f>& primary, std::vector<cv::Point2f>& secondary)
{
    std::vector<std::vector<cv::Point>> onPlanes;
    for (int y = step / 2; y < truth.seen.rows; y += step) {
        for (int x = step / 2; x < truth.seen.cols; x += step) {
            const int plane = truth.planes.at<uchar>(y, x);
            if (truth.seen.at<uchar>(y, x) == 0)
                continue;
            // Grows to the highest plane number met and never shrinks. A seen pixel has a plane
            // number of at least 1, so the index below is valid.
            onPlanes.resize(std::max<std::size_t>(onPlanes.size(), plane));
            onPlanes[plane - 1].emplace_back(x, y);
        }
    }
    // Planes without seen grid pixels are left out of the minimum; otherwise one hidden plane
    // would reduce the count to zero for the rest.
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const std::vector<cv::Point>& pixels : onPlanes)
        fewest = pixels.empty() ? fewest : std::min(fewest, pixels.size());
    for (const std::vector<cv::Point>& pixels : onPlanes) {
        // Every so many, to spread them over the plane.
        for (std::size_t i = 0; i < std::min(fewest, pixels.size()); ++i) {
            // With 10 pixels and fewest 4, this takes indices 0, 2, 5 and 7.
            const cv::Point pixel = pixels[i * pixels.size() / fewest];
            const cv::Vec2f there = truth.secondaryPixels.at<cv::Vec2f>(pixel);
            // Pairs are appended in step, so the two lists match by index if they did on entry.
            primary.emplace_back(float(pixel.x), float(pixel.y));
            secondary.emplace_back(there[0], there[1]);
        }
    }
}

cv::Matx33d PanTilt(double panDegrees, double tiltDegrees)
{
    const double pan = panDegrees * CV_PI / 180.0;
    const double tilt = tiltDegrees * CV_PI / 180.0;
    const cv::Matx33d aboutY(std::cos(pan), 0.0, std::sin(pan), 0.0, 1.0, 0.0, -std::sin(pan), 0.0, std::cos(pan));
    const cv::Matx33d aboutX(1.0, 0.0, 0.0, 0.0, std::cos(tilt), -std::sin(tilt), 0.0, std::sin(tilt), std::cos(tilt));
    // Pan acts first, then tilt. A product of two rotations is again a rotation, as Photograph's
    // transpose requires.
    return aboutX * aboutY;
}

} // namespace depth_scene
