#pragma once
// The About box, built from dialog resource 100: the caption, the application icon, the
// name-and-version line and OK.

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Shows the box modally through the framework's dialog provider; IDOK or IDCANCEL.
    int DoModal();
};
