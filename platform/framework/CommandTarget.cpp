/*
 * Maps command ids to handlers through two lists, one for running commands and one for their
 * state, whose entries cover inclusive id ranges. Lookups walk a list from the front, so the
 * earliest binding wins: a single id must be bound before a range that contains it. A false result
 * changes nothing, which lets the caller try another target.
 */
#include "platform/framework/CommandTarget.h"

namespace fw {

void CommandTarget::OnCommand(UINT id, std::function<void()> handler)
{
    // A single id is stored as a range of one; the wrapper drops the id the handler does not take.
    commands.push_back({id, id, [handler = std::move(handler)](UINT) { handler(); }});
}

void CommandTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    commands.push_back({first, last, std::move(handler)});
}

void CommandTarget::OnUpdateCommand(UINT id, std::function<void(CommandState*)> handler)
{
    updates.push_back({id, id, std::move(handler)});
}

void CommandTarget::OnUpdateCommandRange(UINT first, UINT last, std::function<void(CommandState*)> handler)
{
    updates.push_back({first, last, std::move(handler)});
}

const CommandTarget::CommandEntry* CommandTarget::FindCommand(UINT id) const
{
    for (const CommandEntry& entry : commands) {
        if (id >= entry.first && id <= entry.last)
            return &entry;
    }
    return nullptr;
}

const CommandTarget::UpdateEntry* CommandTarget::FindUpdate(UINT id) const
{
    for (const UpdateEntry& entry : updates) {
        if (id >= entry.first && id <= entry.last)
            return &entry;
    }
    return nullptr;
}

bool CommandTarget::ExecuteCommand(UINT id)
{
    const CommandEntry* entry = FindCommand(id);
    if (!entry)
        return false;
    // A copy: the handler may bind further commands, which moves the entries.
    const auto handler = entry->handler;
    handler(id);
    return true;
}

bool CommandTarget::UpdateCommandState(CommandState& state)
{
    if (const UpdateEntry* entry = FindUpdate(state.GetId())) {
        state.Enable(true); // the handler starts from enabled and says otherwise
        // Copied because the handler may bind more enabling handlers, which could move the entries
        // while it runs.
        const auto handler = entry->handler;
        handler(&state);
        return true;
    }
    if (FindCommand(state.GetId())) {
        state.Enable(true);
        return true;
    }
    return false;
}

} // namespace fw
