/*
 * Builds the About box from its dialog resource, under `parent`.
 */
#include "app/AboutDlg.h"

#include "res/Resource.h"

CAboutDlg::CAboutDlg(QWidget* parent) : fw::Dialog(IDD_ABOUTBOX, parent) {}
