/*
 * Asks for the system text of one HRESULT per test and requires it to be a real message that ends
 * in a line break. The codes come from COM, WIC and Win32 and are fed in as test parameters.
 */
#include "platform/base/SystemErrorText.h"
#include "platform/gpu/imaging/WIC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class ImagingErrorTextTest : public testing::TestWithParam<HRESULT> {};

// The log line carries the system text of a failure; a code without one would be logged
// as a bare number.
TEST_P(ImagingErrorTextTest, EveryCodeTheImagingLayerReturnsHasASystemText)
{
    const std::string text = base::SystemErrorText(GetParam());
    // Checked first because size() - 2 would wrap round on a shorter text and substr would throw.
    // It also demands something in front of the line break.
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ImagingErrorTextTest,
    testing::Values(CO_E_NOTINITIALIZED, REGDB_E_CLASSNOTREG, CLASS_E_NOAGGREGATION, WINCODEC_ERR_WRONGSTATE,
                    WINCODEC_ERR_NOTINITIALIZED, WINCODEC_ERR_ALREADYLOCKED, WINCODEC_ERR_PROPERTYNOTFOUND, WINCODEC_ERR_CODECTOOMANYSCANLINES,
                    WINCODEC_ERR_COMPONENTNOTFOUND, WINCODEC_ERR_FRAMEMISSING, WINCODEC_ERR_BADMETADATAHEADER,
                    WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, WINCODEC_ERR_UNSUPPORTEDOPERATION, WINCODEC_ERR_INSUFFICIENTBUFFER, WINCODEC_ERR_VALUEOVERFLOW, E_INVALIDARG, E_POINTER,
                    E_NOINTERFACE, E_NOTIMPL, E_FAIL, E_OUTOFMEMORY, E_ACCESSDENIED,
                    HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)),
    [](const auto& info) {
        // "Code", eight hex digits and the terminator take 13 of the 16 bytes. The code makes the
        // name unique, so the same value listed twice would clash.
        char name[16];
        std::snprintf(name, sizeof name, "Code%08X", static_cast<unsigned>(info.param));
        return std::string(name);
    });

} // namespace
