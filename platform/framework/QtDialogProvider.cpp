#include "platform/framework/QtDialogProvider.h"

#include "platform/base/NativePath.h"
#include "platform/framework/FileDialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace fw {

namespace {

QMessageBox::StandardButtons ButtonsOf(UINT type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

} // namespace

QString QtDialogProvider::GetFileName(const FileDialogRequest& request)
{
    QFileDialog dialog(request.parent);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(FileDialog::ToQtFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The dialog lists a name that is not UTF-8 with U+FFFD in it, which names no file.
    return base::PathFromListedName(dialog.selectedFiles().front());
}

std::optional<QColor> QtDialogProvider::GetColor(const QColor& initial, QWidget* parent)
{
    const QColor colour = QColorDialog::getColor(initial, parent);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

int QtDialogProvider::MessageBox(const QString& text, const QString& caption, UINT type)
{
    const QMessageBox::StandardButtons buttons = ButtonsOf(type);
    QMessageBox box(IconOf(type), caption, text, buttons);
    // The texts name files, and a file name is never markup (a name with tags would style
    // the text or load an image).
    box.setTextFormat(Qt::PlainText);
    // The first button is the default, as on the desktop the design comes from.
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    return AnswerOf(box.exec());
}

int QtDialogProvider::RunModal(QDialog& dialog)
{
    // A dialog ends with the id of its button (IDOK is QDialog::Accepted); Escape rejects.
    const int result = dialog.exec();
    return result == QDialog::Rejected ? IDCANCEL : result;
}

} // namespace fw
