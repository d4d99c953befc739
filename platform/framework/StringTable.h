#pragma once
// The application's strings by id. Command strings hold a description and a
// tooltip separated by "\n"; the document string holds seven "\n"-separated fields.

#include "platform/framework/Constants.h"

#include <QString>

#include <map>

namespace fw {

class StringTable {
public:
    void Add(UINT id, const QString& text) { strings[id] = text; }
    bool Contains(UINT id) const { return strings.count(id) != 0; }
    // Empty when the id has no string.
    QString Get(UINT id) const;

    // Field `index` of a "\n"-separated string; empty when it has fewer fields.
    static QString Field(const QString& text, int index);

private:
    std::map<UINT, QString> strings;
};

} // namespace fw
