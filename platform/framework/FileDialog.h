#pragma once
// The open and save dialogs with the classic filter strings
// ("Description|*.ext|...||"), option flags and a default extension. They go
// through the dialog provider; DoModal returns IDOK with a full path or IDCANCEL.

#include "platform/framework/DialogProvider.h"

#include <QStringList>

namespace fw {

class FileDialog {
public:
    FileDialog(bool open, const QString& defaultExtension = {}, const QString& fileName = {},
        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const QString& filter = {},
        QWidget* parent = nullptr);

    int DoModal();
    QString GetPathName() const { return pathName; }

    // "JPEG images|*.jpg|All files (*.*)|*.*||" -> {"JPEG images (*.jpg)", "All files (*)"}
    static QStringList ToQtFilters(const QString& filter);
    // Adds ".extension" to a name without an extension of its own.
    static QString WithDefaultExtension(const QString& path, const QString& extension);

private:
    FileDialogRequest request;
    QString pathName;
};

} // namespace fw
