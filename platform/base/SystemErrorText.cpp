/*
 * Turns an HRESULT into fixed English text with one switch over its bit pattern; a code without an
 * entry gives an empty string, which lets a caller tell it from a known one.
 */
#include "platform/base/SystemErrorText.h"

namespace base {

// HRESULT is signed and failures are negative, while the case labels are unsigned values above the
// signed range; the cast lets them be written as the usual hexadecimal codes. One text also has a
// line break in its middle, so cutting off the final "\r\n" does not always leave a single line.
std::string SystemErrorText(HRESULT result)
{
    // Every code the platform layers can return has an entry here.
    switch (static_cast<uint32_t>(result)) {
    case 0x00000000: return "The operation completed successfully.\r\n";
    case 0x80004001: return "Not implemented\r\n";
    case 0x80004002: return "No such interface supported\r\n";
    case 0x80004003: return "Invalid pointer\r\n";
    case 0x80004005: return "Unspecified error\r\n";
    case 0x8000FFFF: return "Catastrophic failure\r\n";
    // Codes that begin with 0x8007 carry a Win32 error number in their low 16 bits, as
    // HRESULT_FROM_WIN32 builds them: 0x80070020 ends in 0x20, which is 32,
    // ERROR_SHARING_VIOLATION. A new ERROR_ constant needs its entry under the converted value,
    // not under the plain number.
    case 0x80070002: return "The system cannot find the file specified.\r\n";
    case 0x80070003: return "The system cannot find the path specified.\r\n";
    case 0x80070005: return "Access is denied.\r\n";
    // This is also E_OUTOFMEMORY, just as 0x80070057 below is E_INVALIDARG. Both names share the
    // single entry; a second case with the same value would not compile.
    case 0x8007000E: return "Not enough memory resources are available to complete this operation.\r\n";
    case 0x80070013: return "The media is write protected.\r\n";
    case 0x8007001D: return "The system cannot write to the specified device.\r\n";
    case 0x80070020: return "The process cannot access the file because it is being used by another process.\r\n";
    case 0x8007006E: return "The system cannot open the device or file specified.\r\n";
    case 0x80070070: return "There is not enough space on the disk.\r\n";
    case 0x8007007B: return "The filename, directory name, or volume label syntax is incorrect.\r\n";
    case 0x800700CE: return "The filename or extension is too long.\r\n";
    case 0x800700DF: return "The file size exceeds the limit allowed and cannot be saved.\r\n";
    case 0x8007010B: return "The directory name is invalid.\r\n";
    // 0x1779 is 6009, ERROR_FILE_READ_ONLY.
    case 0x80071779: return "The specified file is read only.\r\n";
    case 0x80070057: return "The parameter is incorrect.\r\n";
    case 0x80070216: return "Arithmetic result exceeded 32 bits.\r\n";
    // COM creation and the imaging layer
    case 0x80040110: return "Class does not support aggregation (or class object is remote)\r\n";
    case 0x80040154: return "Class not registered\r\n";
    case 0x800401F0: return "CoInitialize has not been called.\r\n";
    // The codes from here to 0x88982F8C have their own upper half, so HRESULT_FROM_WIN32, which
    // sets 0x8007 there, cannot produce them. They have to be returned as complete values.
    case 0x88982F04: return "The codec is in the wrong state.\r\n";
    case 0x88982F0C: return "The component is not initialized.\r\n";
    case 0x88982F0D: return "There is already an outstanding read or write lock.\r\n";
    case 0x88982F40: return "Cannot find the requested property.\r\n";
    case 0x88982F46: return "Too many scanlines were requested.\r\n";
    case 0x88982F50: return "The component cannot be found.\r\n";
    case 0x88982F62: return "The image frame is missing.\r\n";
    case 0x88982F63: return "The metadata header is unrecognized.\r\n";
    case 0x88982F80: return "The bitmap pixel format is unsupported.\r\n";
    case 0x88982F81: return "The operation is unsupported.\r\n";
    case 0x88982F8C: return "The buffer allocated is insufficient.\r\n";
    // Display infrastructure, the 3-D device and the 2-D layer
    case 0x887A0001: return "The application made a call that is invalid. Either the parameters of the call or the state of some object was incorrect.\r\nEnable the D3D debug layer in order to see details via debug messages.\r\n";
    case 0x88990001: return "The object was not in the correct state to process the method.\r\n";
    default: return {};
    }
}

} // namespace base
