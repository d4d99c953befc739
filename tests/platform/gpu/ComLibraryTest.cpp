/*
 * Checks when CoCreateInstance hands out the imaging factory and which error it gives otherwise.
 * Initialisation is counted for the thread, which the tests share, so a test has to balance its
 * CoInitialize calls or the next one starts from the wrong state.
 */
#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/WIC.h"

#include <gtest/gtest.h>

namespace {

HRESULT CreateFactory(REFCLSID clsid, IUnknown* outer, gpu::ComPtr<IWICImagingFactory>& factory)
{
    return CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<LPVOID*>(&factory));
}

TEST(ComLibraryTest, FactoryNeedsTheThreadInitialisedUntilEveryInitialisationIsBalanced)
{
    gpu::ComPtr<IWICImagingFactory> factory;
    EXPECT_EQ(CreateFactory(CLSID_WICImagingFactory, nullptr, factory), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(factory);

    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE still counts as an initialisation: of two, one is left after the first
    // CoUninitialize, and creation works until the second.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_EQ(CreateFactory(CLSID_WICImagingFactory, nullptr, factory), S_OK);
    EXPECT_TRUE(factory);

    CoUninitialize();
    EXPECT_EQ(CreateFactory(CLSID_WICImagingFactory, nullptr, factory), CO_E_NOTINITIALIZED);
}

TEST(ComLibraryTest, RefusesOtherClassesAggregationAndInjectedFaults)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    gpu::ComPtr<IWICImagingFactory> factory;
    // A container format's id serves as a well-formed GUID that names no class.
    EXPECT_EQ(CreateFactory(GUID_ContainerFormatPng, nullptr, factory), REGDB_E_CLASSNOTREG);

    gpu::ComPtr<IWICImagingFactory> outer;
    ASSERT_EQ(CreateFactory(CLSID_WICImagingFactory, nullptr, outer), S_OK);
    EXPECT_EQ(CreateFactory(CLSID_WICImagingFactory, outer.Get(), factory), CLASS_E_NOAGGREGATION);

    // The request below is otherwise valid, so the error can only come from the injected fault.
    gpu::InjectFault("CoCreateInstance", E_OUTOFMEMORY);
    EXPECT_EQ(CreateFactory(CLSID_WICImagingFactory, nullptr, factory), E_OUTOFMEMORY);
    EXPECT_FALSE(factory);
    CoUninitialize();
}

TEST(ComLibraryTest, FactoryAnswersOnlyForItsOwnInterfaces)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    gpu::ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&unknown)), S_OK);
    // The class is found but does not implement this interface, which gives a different error from
    // an unknown class.
    gpu::ComPtr<IWICBitmap> bitmap;
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&bitmap)),
              E_NOINTERFACE);
    EXPECT_FALSE(bitmap);
    CoUninitialize();
}

} // namespace
