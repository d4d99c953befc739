#pragma once
// The most recently used documents, newest first, at most `size` entries. The
// list is read from and written to the settings as values "File1".."FileN" of
// the section "Recent File List".

#include <QString>
#include <QStringList>

namespace fw {

class Settings;

class RecentFileList {
public:
    explicit RecentFileList(int size);

    // Puts `path` first; an entry naming the same file moves instead of repeating.
    void Add(const QString& path);
    void Remove(int index);
    int GetSize() const { return size; }
    int GetCount() const { return int(paths.size()); }
    const QString& operator[](int index) const { return paths[index]; }
    const QStringList& Paths() const { return paths; }

    void ReadList(const Settings& settings);
    void WriteList(Settings& settings) const;

private:
    int size;
    QStringList paths;
};

} // namespace fw
