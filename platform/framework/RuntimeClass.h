#pragma once
// Creation by class: the document template and the splitter are told which class
// to make (document, frame, view) and make it when they need it.
//
//   fw::RuntimeClass::Of<CViewMarker>()

#include <functional>

namespace fw {

class CommandTarget;

class RuntimeClass {
public:
    RuntimeClass() = default;

    template <class T>
    static RuntimeClass Of()
    {
        return RuntimeClass([]() -> CommandTarget* { return new T; });
    }

    explicit operator bool() const { return bool(create); }
    // A new object of the class, owned by the caller; null for an empty class.
    CommandTarget* CreateObject() const { return create ? create() : nullptr; }

private:
    explicit RuntimeClass(std::function<CommandTarget*()> create) : create(std::move(create)) {}

    std::function<CommandTarget*()> create;
};

} // namespace fw
