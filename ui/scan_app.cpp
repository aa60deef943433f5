#include "ui/scan_app.h"

#include "ui/scan_dlg.h"

CScanApp theApp;

bool CScanApp::InitInstance() {
    CScanDlg dlg;
    dlg.exec();
    return false;
}
