#pragma once
// What the user edits in a project, as values: the photos (by their paths), the markers of
// both images, the peephole strokes, the marker colour and the result options. The undo history compares and
// restores these.

#include "compose/ResultRecipe.h"
#include "controls/Marker.h"
#include "controls/PeepholeStroke.h"
#include "platform/gpu/d2d/D2D1.h"

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

struct CProjectSnapshot {
    std::string primaryPhoto; // path bytes, as a project stores them
    std::string secondaryPhoto;
    std::vector<Marker> primaryMarkers;
    std::vector<Marker> secondaryMarkers;
    std::vector<PeepholeStroke> strokes;
    D2D1_COLOR_F markerColour{};
    compose::ResultRecipe resultRecipe;
    cv::Mat baseMask; // shared: a new base mask is a new image
};

// The same places in the same order; the selection is not part of a project.
bool SameMarkerPlaces(const std::vector<Marker>& a, const std::vector<Marker>& b);
bool SameColour(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b);
// Whether the photos, the markers, the strokes or the colour differ.
bool PhotosDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b);
bool MarkersDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b);
bool StrokesDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b);
bool ColourDiffers(const CProjectSnapshot& a, const CProjectSnapshot& b);
bool ResultOptionsDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b);
