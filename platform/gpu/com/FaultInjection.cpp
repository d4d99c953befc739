/*
 * Makes named calls wait or fail on demand: TakeFault blocks while its operation is held, then
 * looks the name up in a table of pending faults and spends one skip or one failure from the
 * entry. The table and the set of held names are shared by all threads under one mutex, and a
 * condition variable wakes the blocked calls.
 */
#include "platform/gpu/com/FaultInjection.h"

#include "platform/gpu/d3d/D3D11.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace gpu {
namespace {

struct PendingFault {
    HRESULT result;
    int remaining;
    int callsToSkip;
};

// Objects of this layer are used on the UI thread, but photos are decoded on threads of their
// own, which may load the codec module (a fault of its own) while the UI thread draws.
std::mutex& FaultsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, PendingFault, std::less<>>& PendingFaults()
{
    static std::map<std::string, PendingFault, std::less<>> faults;
    return faults;
}

std::set<std::string, std::less<>>& HeldOperations()
{
    static std::set<std::string, std::less<>> held;
    return held;
}

std::condition_variable& HeldCallsReleased()
{
    static std::condition_variable released;
    return released;
}

std::optional<D3D_FEATURE_LEVEL>& ForcedLevel()
{
    static std::optional<D3D_FEATURE_LEVEL> level;
    return level;
}

} // namespace

void InjectFault(std::string_view operation, HRESULT result, int count, int skip)
{
    const std::lock_guard lock(FaultsMutex());
    // Replaces any entry still pending for this name. With count 2 and skip 1, the first call
    // works, the next two fail and the fourth works again.
    PendingFaults()[std::string(operation)] = PendingFault{result, count, skip};
}

void HoldCalls(std::string_view operation)
{
    const std::lock_guard lock(FaultsMutex());
    HeldOperations().emplace(operation);
}

void ReleaseHeldCalls()
{
    {
        const std::lock_guard lock(FaultsMutex());
        HeldOperations().clear();
    }
    HeldCallsReleased().notify_all();
}

void ClearFaults()
{
    // Locks the mutex itself, so it must finish before the lock below: one thread cannot lock a
    // std::mutex twice.
    ReleaseHeldCalls();
    const std::lock_guard lock(FaultsMutex());
    PendingFaults().clear();
    ForcedLevel().reset();
}

void ForceGrantedFeatureLevel(D3D_FEATURE_LEVEL level)
{
    ForcedLevel() = level;
}

const D3D_FEATURE_LEVEL* ForcedFeatureLevel()
{
    return ForcedLevel() ? &*ForcedLevel() : nullptr;
}

HRESULT TakeFault(std::string_view operation)
{
    std::unique_lock lock(FaultsMutex());
    // The wait gives up the mutex while blocked, so other threads can still inject or release; a
    // fault set meanwhile is seen below.
    HeldCallsReleased().wait(lock, [operation] { return !HeldOperations().contains(operation); });
    auto& faults = PendingFaults();
    if (faults.empty())
        return S_OK;
    const auto found = faults.find(operation);
    if (found == faults.end())
        return S_OK;
    if (found->second.callsToSkip > 0) {
        --found->second.callsToSkip;
        return S_OK;
    }
    const HRESULT result = found->second.result;
    if (--found->second.remaining <= 0)
        faults.erase(found);
    return result;
}

bool TakeCreationFault(std::string_view operation, HRESULT& result)
{
    const HRESULT fault = TakeFault(operation);
    if (fault == S_OK)
        return false;
    // An injected success code other than S_OK, such as S_FALSE, also ends the call, but is
    // reported as S_OK.
    result = FAILED(fault) ? fault : S_OK;
    return true;
}

} // namespace gpu
