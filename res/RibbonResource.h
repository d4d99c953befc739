#pragma once
// The ribbon definition (resource 307) in the framework's XML form: the
// application button with the File commands and the recent documents, the quick
// access toolbar, About beside the tabs, and the Home category whose panels
// follow the workflow from left to right.

#include <QString>

namespace resources {

QString RibbonXml();

} // namespace resources
