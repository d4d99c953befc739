/*
 * Keeps a list of document paths in memory and copies it to and from the settings. Adding works on
 * normalised paths, so one file has one entry, while ReadList takes the stored strings as they
 * are.
 */
#include "platform/framework/RecentFileList.h"

#include "platform/framework/Settings.h"
#include "platform/base/NativePath.h"

namespace fw {

namespace {

const QString RecentFileSection = QStringLiteral("Recent File List");

QString EntryName(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

QString Normalised(const QString& path)
{
    return base::AbsolutePath(path);
}

} // namespace

RecentFileList::RecentFileList(int size)
    : size(size)
{
}

void RecentFileList::Add(const QString& path)
{
    if (size <= 0 || path.isEmpty())
        return;
    const QString normalised = Normalised(path);
    // Old entries are normalised for the comparison too, since ReadList may have stored them in
    // another form.
    paths.removeIf([&](const QString& entry) { return Normalised(entry) == normalised; });
    paths.prepend(normalised);
    while (paths.size() > size)
        paths.removeLast();
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < paths.size())
        paths.removeAt(index);
}

void RecentFileList::ReadList(const Settings& settings)
{
    paths.clear();
    for (int i = 0; i < size; ++i) {
        const QString path = settings.GetProfileString(RecentFileSection, EntryName(i));
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
}

void RecentFileList::WriteList(Settings& settings) const
{
    // Slots past the end are removed, or a shortened list would bring old entries back at the next
    // read.
    for (int i = 0; i < size; ++i) {
        if (i < paths.size())
            settings.WriteProfileString(RecentFileSection, EntryName(i), paths[i]);
        else
            settings.RemoveEntry(RecentFileSection, EntryName(i));
    }
    settings.Flush();
}

} // namespace fw
