#pragma once
// An object that handles commands: its command map binds ids and id ranges to
// command handlers and to enabling handlers. A command with a handler and no
// enabling handler is enabled; one with neither is left to the next target.
//
//   OnCommand(ID_BTN_MERGE, &CMainFrame::OnMerge);
//   OnUpdateCommand(ID_BTN_MERGE, &CMainFrame::OnUpdateMerge);
//   OnCommandRange(205, 219, &CMainFrame::ApplyVisualStyle);

#include "platform/framework/CommandState.h"

#include <functional>
#include <vector>

namespace fw {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Runs the handler of `id`; false when this target has none.
    virtual bool ExecuteCommand(UINT id);
    // Fills `state` from this target's map; false when the id is not in it.
    virtual bool UpdateCommandState(CommandState& state);

    void OnCommand(UINT id, std::function<void()> handler);
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommand(UINT id, std::function<void(CommandState*)> handler);
    void OnUpdateCommandRange(UINT first, UINT last, std::function<void(CommandState*)> handler);

    template <class T>
    void OnCommand(UINT id, void (T::*handler)())
    {
        OnCommand(id, [this, handler] { (static_cast<T*>(this)->*handler)(); });
    }
    template <class T>
    void OnCommandRange(UINT first, UINT last, void (T::*handler)(UINT))
    {
        OnCommandRange(first, last, [this, handler](UINT id) { (static_cast<T*>(this)->*handler)(id); });
    }
    template <class T>
    void OnUpdateCommand(UINT id, void (T::*handler)(CommandState*))
    {
        OnUpdateCommand(id, [this, handler](CommandState* state) { (static_cast<T*>(this)->*handler)(state); });
    }
    template <class T>
    void OnUpdateCommandRange(UINT first, UINT last, void (T::*handler)(CommandState*))
    {
        OnUpdateCommandRange(first, last,
            [this, handler](CommandState* state) { (static_cast<T*>(this)->*handler)(state); });
    }

private:
    struct CommandEntry {
        UINT first, last;
        std::function<void(UINT)> handler;
    };
    struct UpdateEntry {
        UINT first, last;
        std::function<void(CommandState*)> handler;
    };

    const CommandEntry* FindCommand(UINT id) const;
    const UpdateEntry* FindUpdate(UINT id) const;

    std::vector<CommandEntry> commands;
    std::vector<UpdateEntry> updates;
};

} // namespace fw
