#pragma once
// A menu resource: a tree of items. A popup has children; a separator has
// neither text nor command; "\t" in a text separates the shortcut shown.

#include "platform/framework/Constants.h"

#include <QString>

#include <vector>

namespace fw {

struct MenuItem {
    QString text;
    UINT command = 0;
    bool separator = false;
    bool grayed = false;
    std::vector<MenuItem> children;

    static MenuItem Command(const QString& text, UINT command) { return {text, command, false, false, {}}; }
    static MenuItem Separator() { return {{}, 0, true, false, {}}; }
    static MenuItem Popup(const QString& text, std::vector<MenuItem> children)
    {
        return {text, 0, false, false, std::move(children)};
    }
};

} // namespace fw
