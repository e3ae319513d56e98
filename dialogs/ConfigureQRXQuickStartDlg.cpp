#include "dialogs/ConfigureQRXQuickStartDlg.h"

CConfigureQRXQuickStartDlg::CConfigureQRXQuickStartDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) { CreateModeless(IDD, parent); }
