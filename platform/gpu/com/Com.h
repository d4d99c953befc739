#pragma once
// The reference-counting object model that every graphics and imaging interface
// of this layer follows: interface identifiers, IUnknown and a small owning smart
// pointer. The integer types and HRESULT codes are in platform/base/SystemTypes.h.

#include "platform/base/SystemTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const GUID&;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

// Every interface names its identifier and its base with FOTOWELD_INTERFACE_ID, so
// QueryInterface answers for the interface and all of its bases, and
// __uuidof(Type) / IID_PPV_ARGS(&pointer) work as callers expect.
#define FOTOWELD_INTERFACE_ID(Base, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
    static constexpr GUID InterfaceId{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}; \
    static bool Matches(REFIID id) { return id == InterfaceId || Base::Matches(id); }

template <typename T>
constexpr const GUID& InterfaceId() { return T::InterfaceId; }
#define __uuidof(Type) (::InterfaceId<Type>())
#define IID_PPV_ARGS(pp) \
    ::InterfaceId<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(), reinterpret_cast<void**>(pp)

struct IUnknown {
    static constexpr GUID InterfaceId{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    static bool Matches(REFIID id) { return id == InterfaceId; }
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

namespace gpu {

// Owning pointer to an interface: releases on reset and destruction.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* pointer) : p(pointer) { if (p) p->AddRef(); }
    ComPtr(const ComPtr& other) : ComPtr(other.p) {}
    ComPtr(ComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept { std::swap(p, other.p); return *this; }

    // Takes over a reference the caller already owns (no AddRef).
    static ComPtr Attach(T* pointer) { ComPtr result; result.p = pointer; return result; }
    T* Detach() { return std::exchange(p, nullptr); }

    void Reset() { if (T* old = std::exchange(p, nullptr)) old->Release(); }
    T* Get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }

    // Out-argument for a creating call: releases what is held first.
    T** ReleaseAndGetAddressOf() { Reset(); return &p; }
    T** operator&() { return ReleaseAndGetAddressOf(); }

    template <typename U>
    HRESULT As(ComPtr<U>* other) const
    {
        return p ? p->QueryInterface(InterfaceId<U>(), reinterpret_cast<void**>(other->ReleaseAndGetAddressOf()))
                 : E_POINTER;
    }

private:
    T* p = nullptr;
};

// Implementation base for one object exposing the interfaces Interfaces...
// (each derived from IUnknown). Reference count starts at 1 for the creator.
template <typename... Interfaces>
class Object : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid == IUnknown::InterfaceId)
            *object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
        else
            (TryInterface<Interfaces>(riid, object) || ...);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ~Object() override = default;

private:
    using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;

    template <typename I>
    bool TryInterface(REFIID riid, void** object)
    {
        if (!I::Matches(riid))
            return false;
        *object = static_cast<I*>(this);
        return true;
    }

    std::atomic<ULONG> references{1};
};

} // namespace gpu
