#include "dialogs/ConfigureSimulationDlg.h"

CConfigureSimulationDlg::CConfigureSimulationDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  CreateModeless(IDD, parent);
}
