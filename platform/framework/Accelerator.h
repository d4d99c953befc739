#pragma once
// One entry of an accelerator table: keys that send a command.

#include "platform/framework/Constants.h"

#include <QKeySequence>

namespace fw {

struct Accelerator {
    QKeySequence keys;
    UINT command = 0;
};

} // namespace fw
