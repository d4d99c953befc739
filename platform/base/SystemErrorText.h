#pragma once
// The system's message text for an HRESULT, as a message-table lookup would give
// it (ending with "\r\n"); empty when the code has no text.

#include "platform/base/SystemTypes.h"

#include <string>

namespace base {

std::string SystemErrorText(HRESULT result);

} // namespace base
