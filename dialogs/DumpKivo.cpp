#include "dialogs/DumpKivo.h"

DumpKivo::DumpKivo(CWnd* parent) : CConfigureBaseDlg(IDD, parent) { CreateModeless(IDD, parent); }
