// The COM entry points: per-thread initialisation and the creation of the imaging factory,
// the one class this layer registers.

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/ImagingFactory.h"

namespace {

// CoInitialize calls not yet balanced by CoUninitialize on this thread.
thread_local int comInitialisations = 0;

} // namespace

HRESULT CoInitialize(LPVOID)
{
    if (const HRESULT fault = gpu::TakeFault("CoInitialize"); FAILED(fault))
        return fault;
    return comInitialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (comInitialisations > 0)
        --comInitialisations;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (const HRESULT fault = gpu::TakeFault("CoCreateInstance"); FAILED(fault))
        return fault;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (comInitialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (clsid != CLSID_WICImagingFactory || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const auto factory = gpu::ComPtr<gpu::ImagingFactory>::Attach(new gpu::ImagingFactory);
    return factory->QueryInterface(iid, object);
}
