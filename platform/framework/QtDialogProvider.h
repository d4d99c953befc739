#pragma once
// The provider that shows Qt's own dialogs to the user.

#include "platform/framework/DialogProvider.h"

namespace fw {

class QtDialogProvider : public DialogProvider {
public:
    QString GetFileName(const FileDialogRequest& request) override;
    std::optional<QColor> GetColor(const QColor& initial, QWidget* parent) override;
    int MessageBox(const QString& text, const QString& caption, UINT type) override;
    int RunModal(QDialog& dialog) override;
};

} // namespace fw
