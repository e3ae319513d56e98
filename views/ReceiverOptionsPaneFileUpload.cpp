/*
 * Lets the user choose what to load and opens the dialog that loads it. A radio button's handler
 * goes through Choose, which moves the check mark and sets whether Upload and the file box can be
 * used; Upload then runs Dispatch, which tests the connection before it acts on the checked
 * button. The loader dialogs belong to the owner view, which CreatePane does not set: SetOwnerView
 * must be called too, or Upload opens nothing.
 */
#include "views/ReceiverOptionsPaneFileUpload.h"

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "loaders/ConfigureUnifileDlg.h"
#include "loaders/protocol/MultiImageFile.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/base/ViewGuard.h"

namespace {

// ResetChoices, Choose and Dispatch walk this list. A new radio button has to be added here, or it
// would keep its mark beside another and not count as a choice.
constexpr UINT kChoices[] = {CReceiverOptionsPaneFileUpload::IDC_RADIO_RECEIVER_FIRMWARE,
                             CReceiverOptionsPaneFileUpload::IDC_RADIO_UNIFIED_FILE_LOADER,
                             CReceiverOptionsPaneFileUpload::IDC_RADIO_LOAD_GGM02,
                             CReceiverOptionsPaneFileUpload::IDC_RADIO_GEOID_HEIGHT_MAP};

}  // namespace

CReceiverOptionsPaneFileUpload::CReceiverOptionsPaneFileUpload() : CDialog(IDD, nullptr) {
  // Upload has the id IDOK, but OnOK is empty in this pane, so the button's work hangs on this
  // handler.
  OnCommand(IDC_BTN_UPLOAD, [this] { OnBnClickedOk(); });
  OnCommand(IDC_RADIO_RECEIVER_FIRMWARE, [this] { OnReceiverFirmware(); });
  OnCommand(IDC_RADIO_UNIFIED_FILE_LOADER, [this] { OnUnifiedFileLoader(); });
  OnCommand(IDC_RADIO_LOAD_GGM02, [this] { OnLoadGGM02(); });
  OnCommand(IDC_RADIO_GEOID_HEIGHT_MAP, [this] { OnGeoidHeightMap(); });
  OnControl(EN_CHANGE, IDC_EDIT_FILE_NAME, [this] { OnChangeFileName(); });
}

// The window is destroyed while the object is still of this class, so messages sent during the
// teardown still find its members.
CReceiverOptionsPaneFileUpload::~CReceiverOptionsPaneFileUpload() { DestroyWindow(); }

BOOL CReceiverOptionsPaneFileUpload::CreatePane(CNewMessageViewReceiverOptions* view) { return Create(IDD, view); }

BOOL CReceiverOptionsPaneFileUpload::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_EDIT_FILE_NAME)) file->SetFilter("All Files (*)");
  // Upload starts disabled and stays so until a choice enables it.
  ResetChoices();
  IMainFrameServices* frame = GetMainFrameServices();
  if (frame && frame->GetMode() == FRAME_MODE_RTK_WIZARD) {
    // In the wizard the choices and the file box are hidden, and disabled as well; Upload is not
    // in this list and stays as ResetChoices left it.
    for (const UINT id : {IDC_EDIT_FILE_NAME, IDC_RADIO_LOAD_GGM02, IDC_RADIO_GEOID_HEIGHT_MAP,
                          IDC_RADIO_RECEIVER_FIRMWARE, IDC_RADIO_UNIFIED_FILE_LOADER}) {
      if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(FALSE);
        control->ShowWindow(SW_HIDE);
      }
    }
  }
  return TRUE;
}

// The file name and the state of the file box are left as they are.
void CReceiverOptionsPaneFileUpload::ResetChoices() {
  for (const UINT id : kChoices) CheckDlgButton(id, BST_UNCHECKED);
  if (CWnd* upload = GetDlgItem(IDC_BTN_UPLOAD)) upload->EnableWindow(FALSE);
}

bool CReceiverOptionsPaneFileUpload::IsReceiverConnected() {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && (manager->IsEthernetOpen() || manager->IsPortOpen(RECEIVER_PORT_INDEX));
}

bool CReceiverOptionsPaneFileUpload::IsBluetoothConnection() {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->IsBluetoothPortOpen(RECEIVER_PORT_INDEX);
}

void CReceiverOptionsPaneFileUpload::Choose(UINT chosen, bool uploadEnabled, bool fileBoxEnabled) {
  for (const UINT id : kChoices) CheckDlgButton(id, id == chosen ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* upload = GetDlgItem(IDC_BTN_UPLOAD)) upload->EnableWindow(uploadEnabled ? TRUE : FALSE);
  if (CWnd* file = GetDlgItem(IDC_EDIT_FILE_NAME)) file->EnableWindow(fileBoxEnabled ? TRUE : FALSE);
}

// This choice and the next two take no file from the box, so Upload is ready at once and the box
// is disabled.
void CReceiverOptionsPaneFileUpload::OnReceiverFirmware() { Choose(IDC_RADIO_RECEIVER_FIRMWARE, true, false); }

void CReceiverOptionsPaneFileUpload::OnLoadGGM02() { Choose(IDC_RADIO_LOAD_GGM02, true, false); }

void CReceiverOptionsPaneFileUpload::OnGeoidHeightMap() { Choose(IDC_RADIO_GEOID_HEIGHT_MAP, true, false); }

void CReceiverOptionsPaneFileUpload::OnUnifiedFileLoader() {
  // The picker opens listing the S-record files.
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_EDIT_FILE_NAME)) file->SetFilter("S-record files (*.S19);;All Files (*)");
  // A name left in the box from before enables Upload straight away; otherwise OnChangeFileName
  // does so once one is entered.
  Choose(IDC_RADIO_UNIFIED_FILE_LOADER, !GetDlgItemText(IDC_EDIT_FILE_NAME).isEmpty(), true);
}

void CReceiverOptionsPaneFileUpload::OnChangeFileName() {
  // The other choices do not use the file name, so an emptied box must not disable Upload for
  // them.
  if (!IsChecked(IDC_RADIO_UNIFIED_FILE_LOADER)) return;
  if (CWnd* upload = GetDlgItem(IDC_BTN_UPLOAD))
    upload->EnableWindow(GetDlgItemText(IDC_EDIT_FILE_NAME).isEmpty() ? FALSE : TRUE);
}

void CReceiverOptionsPaneFileUpload::OnBnClickedOk() {
  RunGuarded(this, "CReceiverOptionsPaneFileUpload::OnBnClickedOk", [this] { Dispatch(); });
}

void CReceiverOptionsPaneFileUpload::Dispatch() {
  bool anyChecked = false;
  for (const UINT id : kChoices) anyChecked = anyChecked || IsChecked(id);
  if (IsReceiverConnected()) {
    // With no button checked the Bluetooth message is skipped, so that the "No Action Selected"
    // message below can appear.
    if (anyChecked && IsBluetoothConnection()) {
      MessageBox(GetSafeHwnd(), "This Function is Not Supported over Bluetooth; Please re-connect and try again.",
                 "Not Ready", MB_OK | MB_ICONWARNING);
      return;
    }
  } else if (!IsChecked(IDC_RADIO_RECEIVER_FIRMWARE)) {
    // Receiver firmware is the one choice that goes on without a connection; with any other, or
    // with none, the click ends here.
    MessageBox(GetSafeHwnd(), "Not Connected; Please make a connection and try again.", "Not Ready",
               MB_OK | MB_ICONWARNING);
    return;
  }
  if (!m_pOwnerView) return;
  if (IsChecked(IDC_RADIO_LOAD_GGM02)) {
    // This dialog and the next two are members of the view: they are merely shown, and the method
    // returns while they stay open.
    m_pOwnerView->m_dlgLoadGGM02.ShowWindow(SW_SHOW);
  } else if (IsChecked(IDC_RADIO_GEOID_HEIGHT_MAP)) {
    m_pOwnerView->m_dlgLoadGeoid99.ShowWindow(SW_SHOW);
  } else if (IsChecked(IDC_RADIO_RECEIVER_FIRMWARE)) {
    m_pOwnerView->m_dlgLoadFirmware.ShowWindow(SW_SHOW);
  } else if (IsChecked(IDC_RADIO_UNIFIED_FILE_LOADER)) {
    // The file is looked at before the receiver is: one that cannot be loaded ends here, before
    // the identification moves the receiver's port.
    const QString path = GetDlgItemText(IDC_EDIT_FILE_NAME);
    // An empty refusal means the file can be loaded; otherwise its text is added to the message.
    if (const std::string refusal = CMultiImageFile::RefuseImageFile(path.toStdString()); !refusal.empty()) {
      MessageBox(GetSafeHwnd(), CMultiImageFile::kCannotParse + refusal, "Unifile Loader", MB_OK | MB_ICONERROR);
      return;
    }
    // The identification runs modally and hands over to the loader itself.
    CConfigureUnifileDlg unified(path, this);
    // DoModal returns after the dialog has closed, so the local object lives as long as its window
    // is in use.
    unified.DoModal();
  } else {
    MessageBox(GetSafeHwnd(), "No Action Selected! Push a Radio Button and Try Again.", "Nothing Selected",
               MB_OK | MB_ICONWARNING);
  }
}
