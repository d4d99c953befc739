#pragma once
// Lets a test make the next call of a named platform operation fail with a chosen
// HRESULT, so every logged failure path of the graphics code can be exercised.
// Operation names are "Interface::Method" (for example "ID3D11Device::CreateTexture2D")
// or the free function's name ("D3D11CreateDevice").

#include "platform/gpu/com/Com.h"

#include <string_view>

enum D3D_FEATURE_LEVEL : int32_t;

namespace gpu {

// After `skip` calls of `operation` that work, the next `count` calls fail with `result`,
// then it works again. Skipping reaches a failure path behind an earlier call of the same operation.
void InjectFault(std::string_view operation, HRESULT result, int count = 1, int skip = 0);
// Calls of `operation` wait on entry until ReleaseHeldCalls: a slow step (an encoder on a
// large photo), as long as a test needs it, on the thread that makes the call.
void HoldCalls(std::string_view operation);
void ReleaseHeldCalls();
// Ends every pending fault, every held call and every forced feature level.
void ClearFaults();

// Devices created from now on are granted exactly `level`, whatever the caller asked for.
void ForceGrantedFeatureLevel(D3D_FEATURE_LEVEL level);
// The forced level, or null when the device chooses.
const D3D_FEATURE_LEVEL* ForcedFeatureLevel();

// Called by each implementation on entry: the injected result, or S_OK.
HRESULT TakeFault(std::string_view operation);

// For a creating call: true when the call must end now with `result`, which is the injected
// failure, or S_OK when a success code was injected (success without an object).
bool TakeCreationFault(std::string_view operation, HRESULT& result);

} // namespace gpu
