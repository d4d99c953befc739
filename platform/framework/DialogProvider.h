#pragma once
// The one place where the framework asks the user something: file dialogs, the
// colour dialog, message boxes and modal dialogs. The real provider shows Qt's
// dialogs; tests install a scripted one, so nothing ever blocks a test.

#include "platform/framework/Constants.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace fw {

struct FileDialogRequest {
    bool open = true;
    QString filter;           // classic form: "Description|*.ext|...||"
    QString defaultExtension; // without the dot; appended to a bare name on save
    QString fileName;         // initial file name
    DWORD flags = 0;          // OFN_ options
    QWidget* parent = nullptr;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;

    // The chosen full path, empty when the user cancelled.
    virtual QString GetFileName(const FileDialogRequest& request) = 0;
    // The chosen colour, nothing when the user cancelled.
    virtual std::optional<QColor> GetColor(const QColor& initial, QWidget* parent) = 0;
    // IDOK, IDCANCEL, IDYES or IDNO, as the MB_ buttons in `type` allow.
    virtual int MessageBox(const QString& text, const QString& caption, UINT type) = 0;
    // The id of the button that ended the dialog (IDOK, IDCANCEL...).
    virtual int RunModal(QDialog& dialog) = 0;

    static DialogProvider& Current();
    // Replaces the current provider; returns the previous one.
    static std::unique_ptr<DialogProvider> Install(std::unique_ptr<DialogProvider> provider);
};

// A message box captioned with the application's title.
int MessageBox(const QString& text, UINT type = MB_OK);
int MessageBox(UINT stringId, UINT type = MB_OK);

} // namespace fw
