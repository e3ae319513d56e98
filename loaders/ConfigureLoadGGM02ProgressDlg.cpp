/*
 * Hosts one CBulkUpload inside a modal progress dialog. Replies and timer ticks are passed into
 * the upload, which answers through the host methods: frames to send, timer changes, log text,
 * status and percentage. The reply subscription has to be in place before the upload starts and is
 * dropped once, guarded by m_bSubscribed.
 */
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"

#include "io/TVXVeviROPacket.h"

namespace {

const std::vector<std::string> kReplies = {std::string(kLoadBulkName), "[??]"};

}  // namespace

CConfigureLoadGGM02ProgressDlg::CConfigureLoadGGM02ProgressDlg(CWnd* parent)
    : CConfigureLoadGGM02ProgressDlg(BuiltInGeoidContent(), parent) {}

CConfigureLoadGGM02ProgressDlg::CConfigureLoadGGM02ProgressDlg(SBulkContent content, CWnd* parent)
    : CLoaderProgressDlg(parent), m_upload(std::make_unique<CBulkUpload>(static_cast<IBulkUploadHost&>(*this), std::move(content))) {
  OnCommand(IDC_CANCEL, [this] { OnCancel(); });
}

// Destroyed in the destructor body, while the dialog that the upload holds as its host is still
// whole.
CConfigureLoadGGM02ProgressDlg::~CConfigureLoadGGM02ProgressDlg() { m_upload.reset(); }

BOOL CConfigureLoadGGM02ProgressDlg::OnInitDialog() {
  CLoaderProgressDlg::OnInitDialog();
  const bool builtIn = m_upload->Content().nDataId == BULK_BUILT_IN_GEOID;
  CLoaderProgressDlg::AppendLog(builtIn ? QString::fromStdString(GetBuiltInDescription()).replace('\n', ' ')
                                        : QString("User-defined Geoidal Map"));
  // Comes before Start, so that the answer to the first frame finds a listener.
  SubscribeReplies(kReplies, true);
  m_bSubscribed = true;
  m_upload->Start();
  return TRUE;
}

void CConfigureLoadGGM02ProgressDlg::OnCancel() {
  if (m_bSubscribed) {
    SubscribeReplies(kReplies, false);
    m_bSubscribed = false;
  }
  m_upload->ResetBulkUpload();
  EndDialog(IDCANCEL);
}

void CConfigureLoadGGM02ProgressDlg::OnLoaderTick() { m_upload->OnReplyTimer(); }

void CConfigureLoadGGM02ProgressDlg::OnReceiverLost() {
  const CBulkUpload::EState state = m_upload->State();
  // A lost port matters only to a running upload; returning here keeps the status line of one that
  // has already completed or failed.
  if (state == CBulkUpload::EState::Idle || state == CBulkUpload::EState::Complete || state == CBulkUpload::EState::Failed) return;
  m_upload->Fail(CReceiverLossWatch::PORT_LOST_TEXT);
  SetStatusLine(QString("Error: ") + CReceiverLossWatch::PORT_LOST_TEXT);
}

void CConfigureLoadGGM02ProgressDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || !m_bSubscribed) return;
  m_upload->OnReply(packet->GetMessageName(), packet->GetDataPtr(), packet->GetLength());
}

void CConfigureLoadGGM02ProgressDlg::SendBinary(const std::vector<std::uint8_t>& frame) {
  CConfigureBaseDlg::SendBinary(frame.data(), static_cast<int>(frame.size()));
}

void CConfigureLoadGGM02ProgressDlg::StartReplyTimer(int ms) {
  if (IsWindow()) StartResponseTimer(ms);
}

void CConfigureLoadGGM02ProgressDlg::StopReplyTimer() { StopResponseTimer(); }

void CConfigureLoadGGM02ProgressDlg::AppendLog(const std::string& text) {
  // Latin-1 maps each byte to one character, so bytes outside ASCII reach the log instead of
  // failing as bad UTF-8.
  CLoaderProgressDlg::AppendLog(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CConfigureLoadGGM02ProgressDlg::SetStatus(const std::string& text) { SetStatusLine(QString::fromStdString(text)); }

void CConfigureLoadGGM02ProgressDlg::SetProgress(int percent) { SetProgressPos(percent); }

void CConfigureLoadGGM02ProgressDlg::UploadComplete() {
  SetProgressPos(100);
  if (m_bRestartReceiver) {
    SendCommand(QString("[RESET]\r\n"));
    MessageBox(GetSafeHwnd(), "Load successful!", "Zelvior", MB_OK | MB_ICONINFORMATION);
  } else {
    MessageBox(GetSafeHwnd(), "Load successful!\nYou must restart the receiver for new GGM02 to take effect", "Zelvior",
               MB_OK | MB_ICONINFORMATION);
  }
  // Reused to unsubscribe and reset the upload, but it also ends the dialog with IDCANCEL.
  // EndDialog(IDOK) therefore has to follow it, because the opening dialogs hide themselves only
  // on IDOK.
  OnCancel();
  ShowWindow(SW_HIDE);
  EndDialog(IDOK);
}
