#pragma once
// The template's accelerator table (128). Only New, Open and Save have handlers;
// the editing and pane keys stay in the table, disabled.

#include "platform/framework/Accelerator.h"

#include <map>
#include <vector>

namespace resources {

void AddAccelerators(std::map<UINT, std::vector<fw::Accelerator>>& tables);

} // namespace resources
