#pragma once
// The application's images: the ribbon's image strips (32-bit with alpha, the
// pictures side by side from left to right), the help prompt bitmap on white
// (its transparent colour) and the application icons.

#include "platform/framework/Constants.h"
#include "res/Pictograms.h"

#include <QImage>

#include <map>
#include <vector>

namespace resources {

// The pictograms of `pictograms`, each `size` x `size` pixels, left to right.
QImage ImageStrip(const std::vector<Pictogram>& pictograms, int size);

void AddImages(std::map<UINT, QImage>& images);

} // namespace resources
