#include "dialogs/ConfigurePentrelBattery.h"

CConfigurePentrelBattery::CConfigurePentrelBattery(CWnd* parent) : CConfigureBaseDlg(IDD, parent) { CreateModeless(IDD, parent); }
