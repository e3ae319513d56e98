#include "dialogs/ConfigureRinexConvDlg.h"

CConfigureRinexConvDlg::CConfigureRinexConvDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  CreateModeless(IDD, parent);
}
