#pragma once
// What an enabling handler says about one command: enabled, its check mark
// (0 none, 1 checked, 2 indeterminate) and whether the check is a radio mark.
// Ribbon elements, menu entries and accelerators show the result.

#include "platform/framework/Constants.h"

namespace fw {

class CommandState {
public:
    explicit CommandState(UINT id) : id(id) {}

    UINT GetId() const { return id; }

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int check = 1) { checked = check; radio = false; }
    void SetRadio(bool on = true) { checked = on ? 1 : 0; radio = true; }

    bool IsEnabled() const { return enabled; }
    int GetCheck() const { return checked; }
    bool IsRadio() const { return radio; }

    bool operator==(const CommandState&) const = default;

private:
    UINT id;
    bool enabled = false;
    int checked = 0;
    bool radio = false;
};

} // namespace fw
