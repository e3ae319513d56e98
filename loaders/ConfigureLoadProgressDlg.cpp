/*
 * Runs one CSingleImageLoader in a modal dialog and does for it whatever touches the window, the
 * port or the clock. OnInitDialog marks the load active, subscribes the replies and starts the
 * loader; from then on replies, ticks, cancel requests and port loss are forwarded to it. The
 * loader closes the dialog by calling back EndWithOk or EndWithCancel, and both go through Finish.
 * Once m_bFinished is set, later replies and port losses are ignored.
 */
#include "loaders/ConfigureLoadProgressDlg.h"

#include <chrono>
#include <thread>

#include "shell/MainFrameServices.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"

namespace {

// Posted to itself: an image refused while the dialog initialised ends the modal run once it runs.
constexpr UINT WM_TVX_END_REFUSED_LOAD = WM_USER + 310;
// The baud of the receiver's boot loader after a USB reset.
constexpr int kUsbReopenBaud = 57600;
constexpr const char* kStopWhileFlashingQuestion =
    "The receiver is erasing or writing its flash.\n"
    "Stopping now may leave the receiver without firmware.\n\n"
    "Stop the load and reset the receiver?";

}  // namespace

CConfigureLoadProgressDlg::CConfigureLoadProgressDlg(const QString& imagePath, const QString& target, std::uint8_t portKind,
                                                     int loadBaud, int bufferChoice, int bootLoaderChoice, int windowSize,
                                                     CWnd* parent, bool forceLoad)
    : CLoaderProgressDlg(parent) {
  SSingleLoadOptions options;
  options.strImagePath = imagePath.toStdString();
  options.strTarget = target.toStdString();
  options.nPortKind = portKind;
  options.nLoadBaud = loadBaud;
  options.nBufferChoice = bufferChoice;
  options.nBootLoaderChoice = bootLoaderChoice;
  options.nWindowSize = windowSize;
  options.bForceLoad = forceLoad;
  // The loader gets this dialog as its host here but is started only in OnInitDialog, when the
  // window and its log exist.
  m_loader = std::make_unique<CSingleImageLoader>(static_cast<ISingleLoaderHost&>(*this), std::move(options));
  OnCommand(IDC_CANCEL, [this] { OnCancel(); });
  OnMessage(WM_TVX_END_REFUSED_LOAD, [this](WPARAM, LPARAM) {
    ShowWindow(SW_HIDE);
    Finish(IDOK);
    return 0;
  });
  // Listed, so that it is subscribed again when the port reopens after a USB reset.
  AddResponseTag("[PIOPING]");
}

// The loader stops (and puts the port's baud back) while this dialog can still host it.
CConfigureLoadProgressDlg::~CConfigureLoadProgressDlg() {
  m_loader.reset();
  // Finish normally clears this already; it is repeated for a dialog destroyed without passing
  // through Finish, since the flag is not held by the dialog and would stay set.
  IMainFrameServices::SetFirmwareLoadActive(false);
}

// Built anew for subscribing and for unsubscribing, so the two lists match only while the loader's
// target stays the same. The last name depends on that target.
std::vector<std::string> CConfigureLoadProgressDlg::StandardReplies() const {
  return {"[BOOTLOADA]", "[VERSION]", "[??]", "[PING]", "[PIOPING]", "[OK]",
          m_loader->Target() == LOAD_TARGET_PIO ? "[BOOTLOADPIOB]" : "[BOOTLOADB]"};
}

BOOL CConfigureLoadProgressDlg::OnInitDialog() {
  CLoaderProgressDlg::OnInitDialog();
  IMainFrameServices::SetFirmwareLoadActive(true);
  SubscribeReplies(StandardReplies(), true);
  if (!m_loader->Start()) {
    // The dialog closes with the box, so the box carries the reason the log would have shown.
    std::string text = CSingleImageLoader::kImageRefused;
    if (!m_loader->Error().empty()) text += "\n\n" + m_loader->Error();
    MessageBox(GetSafeHwnd(), text, "Zelvior", MB_OK | MB_ICONERROR);
    PostMessage(WM_TVX_END_REFUSED_LOAD);
  }
  return TRUE;
}

// The teardown runs once, however often the dialog is asked to end, while EndDialog is called each
// time with the given result.
void CConfigureLoadProgressDlg::Finish(int result) {
  if (!m_bFinished) {
    m_bFinished = true;
    SubscribeReplies(StandardReplies(), false);
    IMainFrameServices::SetFirmwareLoadActive(false);
  }
  EndDialog(result);
}

// Does not close the dialog: the loader decides how to stop, and the window stays until it calls
// back.
void CConfigureLoadProgressDlg::OnCancel() { m_loader->Cancel(); }

void CConfigureLoadProgressDlg::OnLoaderTick() { m_loader->OnTimer(); }

void CConfigureLoadProgressDlg::OnReceiverLost() {
  if (!m_bFinished) m_loader->PortLost(CReceiverLossWatch::PORT_LOST_TEXT);
}

void CConfigureLoadProgressDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || m_bFinished) return;
  m_loader->OnReply(packet->GetMessageName(), packet->GetDataPtr(), packet->GetLength());
}

void CConfigureLoadProgressDlg::SendBinary(const std::vector<std::uint8_t>& bytes) {
  CConfigureBaseDlg::SendBinary(bytes.data(), static_cast<int>(bytes.size()));
}

void CConfigureLoadProgressDlg::SendCommand(const std::string& text) {
  CConfigureBaseDlg::SendCommand(QString::fromStdString(text));
}

// Zero or a negative period stops the timer; a positive one is ignored while there is no window to
// own it.
void CConfigureLoadProgressDlg::SetTimerPeriod(int ms) {
  if (ms <= 0) {
    StopResponseTimer();
  } else if (IsWindow()) {
    StartResponseTimer(ms);
  }
}

// In seconds, unlike SetTimerPeriod and Pause, which take milliseconds.
std::int64_t CConfigureLoadProgressDlg::Now() { return StateClockSeconds(); }

void CConfigureLoadProgressDlg::LogText(const std::string& text) { AppendStampedLog(QString::fromStdString(text)); }

// A reply shown as it came: its own line end ends the line.
void CConfigureLoadProgressDlg::LogRaw(const std::string& text) {
  if (m_logWindow.IsWindow()) m_logWindow.AppendText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), true);
}

void CConfigureLoadProgressDlg::SetStatus(const std::string& text) { SetStatusLine(QString::fromStdString(text)); }

void CConfigureLoadProgressDlg::SetProgress(int percent) { SetProgressPos(percent); }

int CConfigureLoadProgressDlg::PortBaud() { return g_nComBaud; }

void CConfigureLoadProgressDlg::SetPortBaud(int baud) { ReopenReceiverPortAtBaud(baud); }

// Reports false when there is no connection manager, just as for a port that could not be closed;
// ReopenPort does the same.
bool CConfigureLoadProgressDlg::ClosePort() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->ClosePort(RECEIVER_PORT_INDEX);
}

bool CConfigureLoadProgressDlg::ReopenPort() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // Opens at the boot loader's rate and not at g_nComBaud, because the receiver has just been
  // reset.
  return manager && manager->OpenPort(ReceiverPortSettings(kUsbReopenBaud), true, RECEIVER_PORT_INDEX);
}

// Blocks the calling thread; called on the dialog's own thread, it holds up timer messages and
// repainting until it returns.
void CConfigureLoadProgressDlg::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool CConfigureLoadProgressDlg::ConfirmStopWhileFlashing() {
  // No is the default button, so a stray Enter lets the flash operation go on; only an explicit
  // Yes returns true.
  return MessageBox(GetSafeHwnd(), kStopWhileFlashingQuestion, "Zelvior", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void CConfigureLoadProgressDlg::ShowLoadSucceeded() {
  MessageBox(GetSafeHwnd(), "Load successfully!", "Zelvior", MB_OK | MB_ICONINFORMATION);
}

void CConfigureLoadProgressDlg::ShowLoadFailed(const std::string& reason) {
  MessageBox(GetSafeHwnd(), "The firmware load failed:\n" + reason, "Zelvior", MB_OK | MB_ICONERROR);
  // Nothing is left to cancel: the button closes the dialog, back to the firmware dialog.
  SetDlgItemText(IDC_CANCEL, "Close");
}

void CConfigureLoadProgressDlg::EndWithOk() {
  ShowWindow(SW_HIDE);
  Finish(IDOK);
}

void CConfigureLoadProgressDlg::EndWithCancel() { Finish(IDCANCEL); }
