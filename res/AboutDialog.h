#pragma once
// The About box (dialog 100): caption, the application icon, the name-and-version
// line and OK.

#include "platform/framework/DialogDescription.h"

namespace resources {

fw::DialogDescription AboutDialog();

} // namespace resources
