/*
 * Looks up a fixed English message for a result code by exact match; each message ends in a
 * carriage return and line feed, which callers must strip if they want bare text.
 */
#include "platform/gpu/SystemErrorText.h"

namespace gpu {

// The cast to unsigned lets the labels be written as 0x8... values, which a signed 32-bit type
// can't hold.
std::string SystemErrorText(HRESULT result)
{
    // Every code this layer can return has an entry here.
    switch (static_cast<uint32_t>(result)) {
    case 0x00000000: return "The operation completed successfully.\r\n";
    case 0x80004001: return "Not implemented\r\n";
    case 0x80004002: return "No such interface supported\r\n";
    case 0x80004003: return "Invalid pointer\r\n";
    case 0x80004005: return "Unspecified error\r\n";
    case 0x8000FFFF: return "Catastrophic failure\r\n";
    case 0x80070002: return "The system cannot find the file specified.\r\n";
    case 0x80070003: return "The system cannot find the path specified.\r\n";
    case 0x80070005: return "Access is denied.\r\n";
    case 0x8007000E: return "Not enough memory resources are available to complete this operation.\r\n";
    case 0x8007001D: return "The system cannot write to the specified device.\r\n";
    case 0x80070057: return "The parameter is incorrect.\r\n";
    case 0x80070216: return "Arithmetic result exceeded 32 bits.\r\n";
    // An unlisted code yields an empty string.
    default: return {};
    }
}

} // namespace gpu
