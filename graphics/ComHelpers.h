#pragma once
// The helpers every user of the graphics interfaces writes around them: taking over a new
// reference, telling a failed creation and logging it. Held references live in gpu::ComPtr.

#include "graphics/Global.h"

// Takes over a reference the caller already owns, such as one a CGlobal getter returns.
template <typename Interface>
gpu::ComPtr<Interface> Adopt(Interface* newReference)
{
    return gpu::ComPtr<Interface>::Attach(newReference);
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
