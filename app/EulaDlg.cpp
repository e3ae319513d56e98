/*
 * Fills the licence text control once the base class has initialised the dialog; this class adds
 * no button handling of its own.
 */
#include "app/EulaDlg.h"

#include "app/Resource.h"

CEulaDlg::CEulaDlg() : CDialog(IDD, nullptr) {}

BOOL CEulaDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_EULA_TEXT,
                 "This program is licensed for use with the maker's GNSS receivers under the end user "
                 "license agreement that came with your receiver.\n\n"
                 "Press Accept to agree to its terms and start the program, or Decline to leave.");
  return TRUE;
}
