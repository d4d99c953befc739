/*
 * Holds the program's one resource set, created on first use, and looks up strings and images in
 * it by id.
 */
#include "platform/framework/Resources.h"

namespace fw {

Resources& Resources::Module()
{
    static Resources resources;
    return resources;
}

QString LoadString(UINT id)
{
    return Resources::Module().strings.Get(id);
}

QImage LoadImage(UINT id)
{
    const auto& images = Resources::Module().images;
    const auto found = images.find(id);
    return found == images.end() ? QImage() : found->second;
}

} // namespace fw
