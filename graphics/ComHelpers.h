#pragma once
// The helpers every user of the graphics interfaces writes around them: taking over a new
// reference, releasing one held by hand, telling a failed creation and logging it.

#include "graphics/Global.h"

// Takes over a reference the caller already owns, such as one a CGlobal getter returns.
template <typename Interface>
gpu::ComPtr<Interface> Adopt(Interface* newReference)
{
    return gpu::ComPtr<Interface>::Attach(newReference);
}

// Releases an interface pointer the holder owns and sets it to null.
template <typename Interface>
void ReleaseAndNull(Interface*& pointer)
{
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

// A creating call failed, or succeeded without producing its object.
template <typename Interface>
bool NotCreated(HRESULT hr, Interface* object)
{
    return FAILED(hr) || !object;
}

inline void LogFailure(const char* message, HRESULT hr = S_OK)
{
    CGlobal::LogMessage(message, LogError, hr);
}
