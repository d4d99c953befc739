#pragma once
// A modal dialog built from a dialog description (caption, size, static texts,
// icons, push buttons). DoModal shows it through the dialog provider and returns
// the id of the button that closed it (IDOK, IDCANCEL).
//
//   fw::Dialog about(IDD_ABOUTBOX);
//   about.DoModal();

#include "platform/framework/DialogDescription.h"

#include <QDialog>

namespace fw {

class Dialog : public QDialog {
public:
    // The module's dialog resource `resourceId`.
    explicit Dialog(UINT resourceId, QWidget* parent = nullptr);
    explicit Dialog(const DialogDescription& description, QWidget* parent = nullptr);

    int DoModal();

private:
    void Build(const DialogDescription& description);
};

} // namespace fw
