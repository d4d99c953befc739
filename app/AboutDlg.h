#pragma once
// The About box, built from dialog resource 100: the caption, the application icon, the
// name-and-version line and OK. DoModal shows it through the framework's dialog provider.

#include "platform/framework/Dialog.h"

class CAboutDlg : public fw::Dialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
