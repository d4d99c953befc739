#pragma once
// The menus: the template's menu bar (128, which alone with the style menu 200
// carries the visual style commands), the shared Edit popup (119) and the
// style menu (200).

#include "platform/framework/MenuItem.h"

#include <map>

namespace resources {

void AddMenus(std::map<UINT, fw::MenuItem>& menus);

} // namespace resources
