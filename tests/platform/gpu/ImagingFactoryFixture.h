#pragma once
// A test fixture holding the imaging factory, made the way the application makes it.

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/WIC.h"

#include <gtest/gtest.h>

class ImagingFactoryFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<LPVOID*>(&factory)),
                  S_OK);
    }

    void TearDown() override
    {
        gpu::ClearFaults();
        factory.Reset();
        CoUninitialize();
    }

    gpu::ComPtr<IWICImagingFactory> factory;
};
