/*
 * Gives portable code the fixed-width integer names and result codes of the Windows interfaces. An
 * HRESULT is signed and its top bit marks failure, so the tests are plain sign comparisons;
 * MakeHResult brings unsigned constants into that form, and HRESULT_FROM_WIN32 wraps a Win32 error
 * number in it.
 */
#pragma once
// The integer types and HRESULT codes of the system interfaces, shared by the framework
// and the graphics and imaging layer.

#include <cstddef>
#include <cstdint>

using HRESULT = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using INT = int32_t;
using LONG = int32_t;
using BOOL = int32_t;
using BYTE = uint8_t;
using FLOAT = float;
using SIZE_T = std::size_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Success is wider than S_OK: S_FALSE is 1 and passes too.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Keeps the bits and changes the sign: 0x80004005 becomes -2147467259, which FAILED recognizes.
constexpr HRESULT MakeHResult(uint32_t value) { return static_cast<HRESULT>(value); }

// Codes the platform layers return. Each one has a system text (SystemErrorText.h).
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);

constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error)
{
    // Zero must stay S_OK, since the marking bits alone would make it a failure. 112 is 0x70 and
    // becomes 0x80070070; bits above the low 16 are dropped.
    return error == 0 ? S_OK : MakeHResult((error & 0x0000FFFFu) | 0x80070000u);
}
// Plain error numbers, positive as they stand: returned without HRESULT_FROM_WIN32 they would pass
// SUCCEEDED.
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_WRITE_PROTECT = 19;
constexpr uint32_t ERROR_WRITE_FAULT = 29;
constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t ERROR_OPEN_FAILED = 110;
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_INVALID_NAME = 123;
constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_ARITHMETIC_OVERFLOW = 534; // 0x80070216 as an HRESULT
constexpr uint32_t ERROR_FILE_READ_ONLY = 6009;
