/*
 * Packs the dialog's options into a request, hands it to the current DialogProvider and completes
 * the chosen name. The static helpers turn classic filter strings into Qt's form and add a missing
 * extension.
 */
#include "platform/framework/FileDialog.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace fw {

namespace {

// Windows patterns to Qt's: ';' separates patterns, and "*.*" means every file.
QString ToQtPatterns(const QString& patterns)
{
    // "*.jpg; *.png" becomes "*.jpg *.png". In Qt "*.*" would miss names without a dot, hence the
    // plain "*".
    QStringList list = patterns.split(';', Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return list.join(' ');
}

// "Fotoweld Files (*.fotoweld)" -> "Fotoweld Files": Qt shows the patterns itself.
QString WithoutPatternSuffix(const QString& description)
{
    static const QRegularExpression suffix(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString bare = description;
    bare.remove(suffix);
    // A description that is nothing but "(*.jpg)" would end up empty, so it is kept whole.
    return bare.isEmpty() ? description : bare;
}

} // namespace

FileDialog::FileDialog(bool open, const QString& defaultExtension, const QString& fileName,
    DWORD flags, const QString& filter, QWidget* parent)
{
    request.open = open;
    // Stored without the dot, since WithDefaultExtension adds one itself.
    request.defaultExtension = defaultExtension.startsWith('.') ? defaultExtension.mid(1) : defaultExtension;
    request.fileName = fileName;
    request.flags = flags;
    request.filter = filter;
    request.parent = parent;
}

int FileDialog::DoModal()
{
    const QString chosen = DialogProvider::Current().GetFileName(request);
    // An empty name means cancelled; pathName keeps its earlier value.
    if (chosen.isEmpty())
        return IDCANCEL;
    pathName = request.open ? chosen : WithDefaultExtension(chosen, request.defaultExtension);
    return IDOK;
}

QStringList FileDialog::ToQtFilters(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts go in pairs of description and patterns. "A|*.a||" splits into "A", "*.a", "", "", so
    // the second pair ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break; // the closing "||"
        filters << WithoutPatternSuffix(parts[i]) + QStringLiteral(" (") + ToQtPatterns(parts[i + 1]) + ')';
    }
    return filters;
}

QString FileDialog::WithDefaultExtension(const QString& path, const QString& extension)
{
    // Whatever follows the last dot counts as an extension: "photo" becomes "photo.jpg", but
    // "photo.v2" stays as it is.
    if (extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + '.' + extension;
}

} // namespace fw
