#pragma once
// The application's resources: strings, menus, accelerator tables, ribbon
// definitions, images and dialogs, each under its resource id. The application
// fills the module's set once at start; the framework reads from it.

#include "platform/framework/Accelerator.h"
#include "platform/framework/DialogDescription.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/StringTable.h"

#include <QImage>
#include <QString>

#include <map>
#include <vector>

namespace fw {

struct Resources {
    StringTable strings;
    std::map<UINT, MenuItem> menus; // the root's children are the menu bar's popups
    std::map<UINT, std::vector<Accelerator>> accelerators;
    std::map<UINT, QString> ribbons; // ribbon definitions (RibbonDefinition's XML)
    std::map<UINT, QImage> images;   // bitmaps, icons and image strips
    std::map<UINT, DialogDescription> dialogs;

    // The resources of the running application.
    static Resources& Module();
};

// The module's string `id`, empty when there is none.
QString LoadString(UINT id);
// The module's image `id`, null when there is none.
QImage LoadImage(UINT id);

} // namespace fw
