#pragma once
// Creation by class: the document template and the splitter are told which class
// to make (document, frame, view) and make it when they need it. A class whose objects
// are handed what they need when they are made is given with the function that makes one.
//
//   fw::RuntimeClass::Of<CViewMarker>()
//   fw::RuntimeClass::MadeBy([this] { return new CMainFrame(*this); })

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

    static RuntimeClass MadeBy(std::function<CommandTarget*()> make) { return RuntimeClass(std::move(make)); }

    explicit operator bool() const { return bool(create); }
    // A new object of the class, owned by the caller; null for an empty class.
    CommandTarget* CreateObject() const { return create ? create() : nullptr; }

private:
    explicit RuntimeClass(std::function<CommandTarget*()> create) : create(std::move(create)) {}

    std::function<CommandTarget*()> create;
};

} // namespace fw
