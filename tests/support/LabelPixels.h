#pragma once
// Reads a marker's pair label back from what a control shows: the label is there when every
// pixel its strokes run through is light and no other pixel of its box is, so a wrong digit,
// a missing colon or a label drawn elsewhere all fail.

#include "controls/PairLabel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

inline bool LightPixel(const QImage& frame, int x, int y)
{
    if (!frame.rect().contains(x, y))
        return false;
    const QRgb pixel = frame.pixel(x, y);
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

inline double DistanceToStroke(const imageview::LabelStroke& stroke, double x, double y)
{
    const double dx = stroke.x2 - stroke.x1;
    const double dy = stroke.y2 - stroke.y1;
    const double lengthSquared = dx * dx + dy * dy;
    const double t =
        lengthSquared > 0.0 ? std::clamp(((x - stroke.x1) * dx + (y - stroke.y1) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(stroke.x1 + t * dx - x, stroke.y1 + t * dy - y);
}

// The marker's light ring reaches this far from its centre, into the label's box.
inline constexpr double MarkerReach = 8.5; // client pixels

// Whether `frame` (client pixels) shows `text` as the label of a marker at client `centre`.
inline testing::AssertionResult ShowsLabel(const QImage& frame, QPointF centre, const std::string& text)
{
    const float width = imageview::LabelWidth(text);
    const imageview::LabelPlace place =
        imageview::PlaceLabel(float(centre.x()), float(centre.y()), width, frame.width(), frame.height());
    const std::vector<imageview::LabelStroke> strokes = imageview::LabelStrokes(text, place.left, place.top);
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5).
    for (const imageview::LabelStroke& stroke : strokes) {
        const double length = std::hypot(stroke.x2 - stroke.x1, stroke.y2 - stroke.y1);
        for (double along = 0.0; along <= length; along += 1.0) {
            const double t = length > 0.0 ? along / length : 0.0;
            const int x = int(std::floor(stroke.x1 + t * (stroke.x2 - stroke.x1)));
            const int y = int(std::floor(stroke.y1 + t * (stroke.y2 - stroke.y1)));
            if (!LightPixel(frame, x, y))
                return testing::AssertionFailure() << "\"" << text << "\": no stroke at " << x << ", " << y;
        }
    }
    const int margin = int(std::ceil(imageview::LabelHaloWidth));
    for (int y = int(place.top) - margin; y <= int(place.top + imageview::LabelHeight()) + margin; ++y) {
        for (int x = int(place.left) - margin; x <= int(place.left + width) + margin; ++x) {
            const auto near = [&](const imageview::LabelStroke& stroke) {
                return DistanceToStroke(stroke, x + 0.5, y + 0.5) <= 1.0;
            };
            const bool onMarker = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) <= MarkerReach;
            if (LightPixel(frame, x, y) && !onMarker && std::none_of(strokes.begin(), strokes.end(), near))
                return testing::AssertionFailure() << "\"" << text << "\": a light pixel off its strokes at " << x
                                                   << ", " << y;
        }
    }
    return testing::AssertionSuccess();
}

} // namespace testsupport
