/*
 * Edits the unified loader's packet count, log switches and test flags in a modal dialog. The
 * caller fills the members before DoModal and reads them back after OK; DoDataExchange moves them
 * to and from the controls. The packet count is held as a zero-based radio index, which
 * SetPacketCount and GetPacketCount convert.
 */
#include "loaders/UnifileOptions.h"

#include <algorithm>

#include "toolkit/Controls.h"

CUnifileOptions::CUnifileOptions(CWnd* parent) : CDialog(IDD, parent) {
  OnCommand(IDC_BTN_RESTORE_DEFAULTS, [this] { OnBtnRestoreDefaults(); });
  OnCommand(IDC_CHECK_COPY_TO_FILE, [this] { OnBtnCopyToFile(); });
}

void CUnifileOptions::SetPacketCount(int count) {
  if (count <= 0) m_nPacketIndex = 0;
  else if (count > 7) m_nPacketIndex = 7;
  else m_nPacketIndex = count - 1;
}

// The clamp keeps the result between 1 and 7 whatever the index holds. A count of 4 is stored as 3
// and returned as 4; a count of 12 is stored as 7, clamped to 6 and returned as 7.
int CUnifileOptions::GetPacketCount() const { return std::clamp(m_nPacketIndex, 0, 6) + 1; }

void CUnifileOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Radio(pDX, IDC_RADIO_PACKETS, m_nPacketIndex);
  DDX_Check(pDX, IDC_CHECK_ENTRY_EXIT, m_bDebugEntryExit);
  DDX_Check(pDX, IDC_CHECK_ERROR, m_bDebugError);
  DDX_Check(pDX, IDC_CHECK_STATE_MACHINE, m_bDebugStateMachine);
  DDX_Check(pDX, IDC_CHECK_LOAD_DATA, m_bDebugLoadData);
  DDX_Check(pDX, IDC_CHECK_USER, m_bDebugUser);
  DDX_Check(pDX, IDC_CHECK_COPY_TO_FILE, m_bDebugToFile);
  DDX_Text(pDX, IDC_EDIT_DEBUG_FILE, m_strDebugFile);
  // The boxes must have consecutive control ids, as box k is found by adding k to the first.
  for (int k = 0; k < kTestRecoveryFlags; ++k)
    DDX_Check(pDX, IDC_CHECK_TEST_RECOVERY + static_cast<UINT>(k), m_bTestRecovery[static_cast<std::size_t>(k)]);
}

BOOL CUnifileOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_EDIT_DEBUG_FILE)) {
    file->SetPickerKind(PickerRequest::Kind::SaveFile);
    file->SetFilter("Log Files (*.log);;All Files (*)");
  }
  // Sets the file field's initial state from the check box. It also reads the controls back into
  // the members, so the base must have filled the controls first.
  OnBtnCopyToFile();
  for (int k = 0; k < kTestRecoveryFlags; ++k) {
    if (CWnd* box = GetDlgItem(IDC_CHECK_TEST_RECOVERY + static_cast<UINT>(k))) box->EnableWindow(m_bTestRecoveryEnabled);
  }
  UpdateData(FALSE);
  return FALSE;
}

void CUnifileOptions::OnBtnCopyToFile() {
  if (CWnd* file = GetDlgItem(IDC_EDIT_DEBUG_FILE)) file->EnableWindow(IsDlgButtonChecked(IDC_CHECK_COPY_TO_FILE) ? TRUE : FALSE);
  UpdateData(TRUE);
}

void CUnifileOptions::OnBtnRestoreDefaults() {
  // Index 3 means four packets, the same count the progress dialog starts with.
  m_nPacketIndex = 3;
  m_bDebugEntryExit = 0;
  m_bDebugError = 1;
  m_bDebugStateMachine = 0;
  m_bDebugLoadData = 0;
  m_bDebugUser = 1;
  m_bDebugToFile = 0;
  m_strDebugFile.clear();
  m_bTestRecovery.fill(0);
  UpdateData(FALSE);
}
