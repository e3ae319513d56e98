/*
 * Identifies the connected receiver and then opens the Unifile progress dialog for it.
 * OnInitDialog subscribes the reply tags and starts m_probe, which is fed by the timer and by
 * incoming replies and uses this dialog to send bytes, change the baud, log and ask questions.
 * When the search stops the subscriptions are dropped, and RunUnifileLoader passes the port,
 * product, versions, baud and serial number found to the loader dialog. During log playback the
 * probe is not started at all.
 */
#include "loaders/ConfigureUnifileDlg.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <thread>

#include "shell/MainFrameServices.h"
#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviROPacket.h"
#include "loaders/ConfigureUnifileProgressDlg.h"
#include "loaders/LoaderGuards.h"

namespace {

// Walked both when the search starts and when it stops, so a tag added here is also removed again.
constexpr const char* kReplyTags[] = {"[PING]", "[PIOPING]", "[VERSION]", "[PIOVERSION]", "[PRODUCTINFO]"};
constexpr std::size_t kMaxErrorText = 200;

}  // namespace

CConfigureUnifileDlg::CConfigureUnifileDlg(const QString& imagePath, CWnd* pParent)
    : CConfigureBaseDlg(IDD, pParent), m_strImagePath(imagePath) {
  OnCommand(IDC_BTN_STOP_SEARCH, [this] { OnBtnStopSearch(); });
}

CConfigureUnifileDlg::~CConfigureUnifileDlg() = default;

BOOL CConfigureUnifileDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  m_logWindow.SubclassDlgItem(IDC_LOG, this);
  SetWindowText("Unifile Loader: " + m_strImagePath);
  // A replayed reply must never steer the identification or the load behind it.
  if (RefuseLoadWhilePlayingBack(*this)) {
    // The dialog stays open without a probe or subscriptions, and its button is left only to close
    // it.
    SetDlgItemText(IDC_BTN_STOP_SEARCH, "Close");
    return TRUE;
  }
  for (const char* tag : kReplyTags) AddResponseTag(tag);
  // Subscribes the tags listed just before, and precedes Start so that the first answers are
  // heard.
  SubscribeAll();
  m_probe.Start();
  return TRUE;
}

// One button serves both purposes: it stops a search that is still running and closes the dialog,
// which is why its label later becomes Close.
void CConfigureUnifileDlg::OnBtnStopSearch() {
  StopSearch();
  EndDialog(IDOK);
}

void CConfigureUnifileDlg::StopSearch() { m_probe.StopSearch(); }

void CConfigureUnifileDlg::OnCancel() {
  // Escape and the close box end the dialog; the timer and the subscriptions go with the window.
  EndDialog(IDCANCEL);
}

void CConfigureUnifileDlg::OnTimer(UINT_PTR id) {
  // Only the timer numbered IDD drives the probe; other timers belong to the base class.
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  m_probe.OnTimer();
}

void CConfigureUnifileDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  m_probe.OnReply(packet->GetMessageName(), packet->GetDataPtr(), packet->GetLength());
}

void CConfigureUnifileDlg::SendBinary(const std::string& bytes) {
  // The string serves as a byte buffer and its length is passed along, so zero bytes inside it are
  // sent too.
  CConfigureBaseDlg::SendBinary(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void CConfigureUnifileDlg::SetTimerPeriod(int ms) {
  if (ms <= 0) StopResponseTimer();
  else StartResponseTimer(ms);
}

void CConfigureUnifileDlg::AppendLog(const std::string& text) {
  if (!m_logWindow.IsWindow()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 11 characters, as in "14:05:09 : ", plus the terminator, so 12 of the 16 bytes
  // are used.
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S : ", &local);
  m_logWindow.AppendText(QString::fromLatin1(stamp) + QString::fromStdString(text) + "\r\n", true);
}

int CConfigureUnifileDlg::PortBaud() { return g_nComBaud; }

void CConfigureUnifileDlg::SetBaudRate(int baud) {
  AppendLog("Set Baud Rate: " + ReceiverPortSettings(baud) + " ");
  ReopenReceiverPortAtBaud(baud);
}

void CConfigureUnifileDlg::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool CConfigureUnifileDlg::IsEthernetTcp() {
  IMainFrameServices* frame = GetMainFrameServices();
  return frame && frame->IsEthernetTcp();
}

bool CConfigureUnifileDlg::AskBlindStart(const std::string& text) {
  if (MessageBox(GetSafeHwnd(), text, "Unifile Loader", MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
  // No ends the dialog as its button does, once the probe has stopped.
  PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_STOP_SEARCH, BN_CLICKED), 0);
  return false;
}

void CConfigureUnifileDlg::SearchStopped() {
  // Done while the tags are still listed; removing them first would leave nothing to say which
  // subscriptions to end.
  UnsubscribeAll();
  for (const char* tag : kReplyTags) RemoveResponseTag(tag);
  SetDlgItemText(IDC_BTN_STOP_SEARCH, "Close");
}

void CConfigureUnifileDlg::RunUnifileLoader(const SProbeResult& result) {
  // Ports 1 to 10 are accepted. A result of 0 or 11, for example, shows the connection warning and
  // returns with this dialog still open.
  if (result.nRxPort < 1 || result.nRxPort > 10) {
    MessageBox(GetSafeHwnd(),
               "This unit did not receive a PING from a GPS receiver\n"
               "Perhaps the power cable or data cable is not properly connected\n"
               "Please recheck these connections and try again!\n",
               "Not Connected", MB_OK | MB_ICONWARNING);
    return;
  }
  SetDlgItemText(IDC_BTN_STOP_SEARCH, "Close");
  try {
    CConfigureUnifileProgressDlg loader(m_strImagePath, result.nRxPort, result.nProduct, result.astrVersions,
                                        result.nBaudRate, result.bSerialNumber, result.nSerialNumber, this);
    // Points to an object on the stack, so it has to be cleared on each way out: after DoModal and
    // in both handlers, where the loader dialog has already been destroyed.
    m_pLoaderDlg = &loader;
    const int answer = loader.DoModal();
    m_pLoaderDlg = nullptr;
    // The log said a download starts before the file was read: it says how the loader ended.
    if (!loader.Loader()) {
      AppendLog("No download was started: " +
                (loader.Refusal().empty() ? std::string("the loader was closed before Start.") : loader.Refusal()));
    } else if (!loader.Loader()->Finished()) {
      AppendLog("The download did not finish.");
    }
    if (answer == IDOK) ShowWindow(SW_SHOWNORMAL);
  } catch (const std::exception& error) {
    m_pLoaderDlg = nullptr;
    // Keeps the box readable by cutting the text: a 250-character message shows its first 200
    // characters.
    MessageBox(GetSafeHwnd(), std::string(error.what()).substr(0, kMaxErrorText), "Error!", MB_OK | MB_ICONWARNING);
  } catch (...) {
    m_pLoaderDlg = nullptr;
    MessageBox(GetSafeHwnd(), "Unable To Transfer Between Unifile Dialogs", "Error!", MB_OK | MB_ICONWARNING);
  }
}
