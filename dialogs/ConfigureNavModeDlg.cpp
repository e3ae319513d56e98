#include "dialogs/ConfigureNavModeDlg.h"

CConfigureNavModeDlg::CConfigureNavModeDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) { CreateModeless(IDD, parent); }
