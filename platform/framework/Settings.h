#pragma once
// The application's settings, stored per user under the company and application
// names (QSettings "Quillfield"/"Fotoweld" in the user's configuration folder).
// Values are named integers and strings in sections.

#include <QSettings>
#include <QString>

#include <memory>

namespace fw {

class Settings {
public:
    Settings(const QString& company, const QString& application);

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    void WriteProfileInt(const QString& section, const QString& entry, int value);
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = {}) const;
    void WriteProfileString(const QString& section, const QString& entry, const QString& value);
    void RemoveEntry(const QString& section, const QString& entry);
    // Writes pending changes to the store.
    void Flush();

private:
    static QString Key(const QString& section, const QString& entry);

    std::unique_ptr<QSettings> store;
};

} // namespace fw
