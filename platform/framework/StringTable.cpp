/*
 * Looks up strings by id and cuts out their fields, giving an empty string for an unknown id or a
 * field past the end.
 */
#include "platform/framework/StringTable.h"

#include <QStringList>

namespace fw {

QString StringTable::Get(UINT id) const
{
    const auto found = strings.find(id);
    return found == strings.end() ? QString() : found->second;
}

QString StringTable::Field(const QString& text, int index)
{
    const QStringList fields = text.split('\n');
    return index < fields.size() ? fields[index] : QString();
}

} // namespace fw
