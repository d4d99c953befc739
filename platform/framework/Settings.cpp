/*
 * Keeps named integers and strings in a QSettings store. Reads, writes and removals build their
 * keys the same way, so an entry written under a section is found there again.
 */
#include "platform/framework/Settings.h"

namespace fw {

Settings::Settings(const QString& company, const QString& application)
    : store(std::make_unique<QSettings>(company, application))
{
}

QString Settings::Key(const QString& section, const QString& entry)
{
    // Section "View" with entry "Zoom" gives "View/Zoom", which QSettings treats as a group and a
    // key.
    return section.isEmpty() ? entry : section + '/' + entry;
}

int Settings::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    bool valid = false;
    const int value = store->value(Key(section, entry)).toInt(&valid);
    // A missing entry or text that is no number gives the default, while a stored 0 is kept.
    return valid ? value : defaultValue;
}

void Settings::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    store->setValue(Key(section, entry), value);
}

QString Settings::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    return store->value(Key(section, entry), defaultValue).toString();
}

void Settings::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    store->setValue(Key(section, entry), value);
}

void Settings::RemoveEntry(const QString& section, const QString& entry)
{
    store->remove(Key(section, entry));
}

void Settings::Flush()
{
    store->sync();
}

} // namespace fw
