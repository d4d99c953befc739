#pragma once
// The application's string table: help prompts, the document string, the
// description and tooltip of every command ("description\ntooltip") and the
// framework's standard prompts.

namespace fw {
class StringTable;
}

namespace resources {

void AddStrings(fw::StringTable& table);

} // namespace resources
