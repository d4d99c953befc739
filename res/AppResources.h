#pragma once
// Fills a resource set with everything the application's windows load by id:
// strings, menus, accelerators, the ribbon definition, images and the About box.

namespace fw {
struct Resources;
}

namespace resources {

// Once at start, after the QApplication exists (the images are painted).
void InstallAppResources(fw::Resources& resources);

} // namespace resources
