#include "dialogs/ConfigurePentrelRadio.h"

CConfigurePentrelRadio::CConfigurePentrelRadio(CWnd* parent) : CConfigureBaseDlg(IDD, parent) { CreateModeless(IDD, parent); }
