/*
 * Runs the shared port dialog on its own template with comOnly set.
 */
#include "dialogs/ConfigureCOMPortRtkWizardDlg.h"

CConfigureCOMPortRtkWizardDlg::CConfigureCOMPortRtkWizardDlg(CWnd* parent) : CConfigureCOMPortDlg(IDD, parent, true) {}
