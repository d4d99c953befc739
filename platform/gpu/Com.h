#pragma once
// The reference-counting object model that every graphics and imaging interface
// of this layer follows: HRESULT codes, interface identifiers, IUnknown and a
// small owning smart pointer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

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

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT MakeHResult(uint32_t value) { return static_cast<HRESULT>(value); }

// Codes this layer returns. Each one has a system text (SystemErrorText.h).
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
    return error == 0 ? S_OK : MakeHResult((error & 0x0000FFFFu) | 0x80070000u);
}
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_WRITE_PROTECT = 19;
constexpr uint32_t ERROR_WRITE_FAULT = 29;
constexpr uint32_t ERROR_OPEN_FAILED = 110;
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr uint32_t ERROR_ARITHMETIC_OVERFLOW = 534; // 0x80070216 as an HRESULT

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
