/*
 * Compares two project snapshots one aspect at a time, so that a caller can tell which part
 * changed. Marker places and colour channels must be exactly equal, without tolerance.
 */
#include "document/ProjectSnapshot.h"

#include <algorithm>

bool SameMarkerPlaces(const std::vector<Marker>& a, const std::vector<Marker>& b)
{
    // The overload with both ends compares lengths too: lists of 2 and 3 markers differ even when
    // the first 2 agree.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const Marker& m, const Marker& n) { return m.x == n.x && m.y == n.y; });
}

bool SameColour(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool PhotosDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b)
{
    return a.primaryPhoto != b.primaryPhoto || a.secondaryPhoto != b.secondaryPhoto;
}

bool MarkersDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b)
{
    return !SameMarkerPlaces(a.primaryMarkers, b.primaryMarkers) || !SameMarkerPlaces(a.secondaryMarkers, b.secondaryMarkers);
}

bool StrokesDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b)
{
    return a.strokes != b.strokes;
}

bool ColourDiffers(const CProjectSnapshot& a, const CProjectSnapshot& b)
{
    return !SameColour(a.markerColour, b.markerColour);
}

bool ResultOptionsDiffer(const CProjectSnapshot& a, const CProjectSnapshot& b)
{
    // Base masks compare by pixel address, so a copy with equal pixels counts as different.
    return a.resultRecipe != b.resultRecipe || a.baseMask.data != b.baseMask.data;
}
